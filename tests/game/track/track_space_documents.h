// Track-space documents for tests: a three-volume main route with room for extra volume
// properties and extra top-level elements, and a loader over a memory stream.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "track/track_space_system.h"

#include <string>

namespace track_test {

// A track-space document (the "Trackspace" element at the top): a triangle of three volumes of about 50 each; volumeProperties go inside volume 0, extra
// after the route inside "Trackspace".
inline std::string triangleDocument(const std::string& volumeProperties, const std::string& extra = "",
                                    const std::string& routeChildren = "") {
  return "<Trackspace>"
         "<VolumeList type=\"main\" name=\"main\" numVolumes=\"3\">"
         "<Volume id=\"0\" wNeg=\"10\" wPos=\"10\" hNeg=\"5\" hPos=\"5\" position=\"0,0,0\" direction=\"0,0,1\">" +
         volumeProperties +
         "</Volume>"
         "<Volume id=\"1\" wNeg=\"10\" wPos=\"10\" hNeg=\"5\" hPos=\"5\" position=\"0,0,50\" direction=\"0.8,0,-0.6\"/>"
         "<Volume id=\"2\" wNeg=\"10\" wPos=\"10\" hNeg=\"5\" hPos=\"5\" position=\"40,0,20\" direction=\"-0.8944,0,-0.4472\"/>" +
         routeChildren + "</VolumeList>" + extra + "</Trackspace>";
}

// Loads text into track space n of system (as the component does); the load's code.
inline KtErrorCode loadDocument(TrackSpaceSystem& system, uint32_t n, const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  return system.loadTrackSpace(n, reader);
}

} // namespace track_test
