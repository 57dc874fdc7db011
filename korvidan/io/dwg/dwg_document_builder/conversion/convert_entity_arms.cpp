// The arms of the entity path, one per internal type code: the reader of the record's kind, then
// the rules by which its plain record becomes the document's entity.

#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"

namespace korvidan {
namespace {

void push(RecordConversion& c, Entity entity) {
  push_converted_entity(c.out.entities, std::move(entity));
}

}  // namespace

bool convert_entity_arm(RecordConversion& c, EntityCommonData& data, EntityCommon& common) {
  switch (c.code) {
    case 4: {  // BLOCK: the name is all the record holds
      Block block(c.record.read_text(), Vector3{});
      block.common = std::move(common);
      push(c, Entity(std::move(block)));
      return true;
    }
    case 5:  // ENDBLK
      push(c, Entity(BlockEnd{std::move(common)}));
      return true;
    case 6:  // SEQEND: only the link from its polyline
      c.out.seqend_by_owner.insert_or_assign(data.owner, common.handle);
      return true;
    default:
      return false;
  }
}

}  // namespace korvidan
