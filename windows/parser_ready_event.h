#pragma once

// The event by which a parser server that the control started itself tells the control that its
// class object is registered, so that the control's activation connects to it at once. Its name
// holds the server's process id; the control creates it while the server is still suspended, and a
// server that COM started finds no such event and signals nothing.

#include <string>

namespace orvane {

inline std::wstring ParserReadyEventName(unsigned long process_id) {
  return L"Local\\OrvaneTqParser.Ready." + std::to_wstring(process_id);
}

}  // namespace orvane
