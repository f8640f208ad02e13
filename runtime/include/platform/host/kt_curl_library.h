// libcurl, which stands in for the phone's URL connections, loaded when the first request needs
// it rather than with the program.
#pragma once

#include <curl/curl.h>

// The calls the program makes; loading libcurl and the forty-odd libraries it pulls in with the
// program would cost every start-up for requests that most runs never make.
struct KtCurlCalls {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
};

// libcurl loaded and set up once, before the first handle, from any thread; null (logged once)
// when it cannot be.
const KtCurlCalls* ktCurlCalls();
