// The social-network service as the game sees it: sign-in, the player's name and picture
// address, feed posts and a like of the game. Results arrive as bus events.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

struct FacebookFeedPost {
  KtFixedString<1024> message;
  KtFixedString<1024> picture;  // sent only when not empty
  uint32_t hasLink = 0;          // link, name, caption and description are sent only with it
  KtFixedString<1024> link;
  KtFixedString<1024> name;
  KtFixedString<1024> caption;
  KtFixedString<1024> description;
};

class Facebook {
public:
  enum PostKind : uint32_t { kFeedPost = 0, kLike = 1, kPublishRefused = 2 };

  // The newest service becomes the process's one; its destructor clears it again.
  Facebook();
  virtual ~Facebook();
  Facebook(const Facebook&) = delete;
  Facebook& operator=(const Facebook&) = delete;
  // The process's service, or null.
  static Facebook* get();

  // True when a sign-in was started ("FacebookSignInStarted").
  virtual bool signIn() = 0;
  virtual bool isSigningIn() = 0;
  virtual bool isSignedIn() = 0;
  // Set when the account no longer lets the game in; cleared by the next signIn.
  virtual bool isAccessRefused() = 0;
  // The texts are empty until signed in.
  virtual void getName(char* buffer, uint32_t capacity) = 0;
  virtual void getFirstName(char* buffer, uint32_t capacity) = 0;
  virtual void getLastName(char* buffer, uint32_t capacity) = 0;
  virtual bool isFemale() = 0;
  virtual void getPictureUrl(char* buffer, uint32_t capacity) = 0;
  // Queues the post (at most 4 wait; more are ignored).
  virtual void post(const FacebookFeedPost& post) = 0;
  virtual void like() = 0;
  // kind kFeedPost: a post is queued; kLike: a like is asked for.
  virtual bool isPostPending(uint32_t kind) = 0;
};
