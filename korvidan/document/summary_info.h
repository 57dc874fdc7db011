#pragma once

// SummaryInfo: the drawing properties of a DWG file's "AcDb:SummaryInfo" section.

#include <string>
#include <vector>

namespace korvidan {

struct SummaryProperty {
  std::string name;
  std::string value;

  friend bool operator==(const SummaryProperty&, const SummaryProperty&) = default;
};

// Eight texts in the order the section stores them, then the custom properties. A new document
// holds empty texts and no properties; a DWG read replaces the whole record.
struct SummaryInfo {
  std::string title;
  std::string subject;
  std::string author;
  std::string keywords;
  std::string comments;
  std::string last_saved_by;
  std::string revision_number;
  std::string hyperlink_base;
  std::vector<SummaryProperty> custom_properties;  // every pair the section holds, up to its 16-bit count

  friend bool operator==(const SummaryInfo&, const SummaryInfo&) = default;
};

}  // namespace korvidan
