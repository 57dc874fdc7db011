#pragma once

// The arms of the entity path that convert one internal type code each, grouped by family.

#include "korvidan/io/dwg/dwg_document_builder/conversion/conversion.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"

namespace korvidan {

// Converts the record when its code has an arm the library can serve, and says whether it did;
// `common` is taken only then. Each family below answers the same way for its own codes.
bool convert_entity_arm(RecordConversion& conversion, EntityCommonData& data, EntityCommon& common);
bool convert_text_arm(RecordConversion& conversion, const EntityCommonData& data, EntityCommon& common);
bool convert_dimension_arm(RecordConversion& conversion, EntityCommon& common);
bool convert_hatch_arm(RecordConversion& conversion, EntityCommon& common);
bool convert_leader_arm(RecordConversion& conversion, EntityCommon& common);
// SPLINE, HELIX, MLINE and MESH.
bool convert_spline_mesh_arm(RecordConversion& conversion, EntityCommon& common);
// IMAGE, WIPEOUT, the three underlays, OLE2FRAME and OLEFRAME.
bool convert_image_ole_arm(RecordConversion& conversion, EntityCommon& common);
// VIEWPORT.
bool convert_viewport_arm(RecordConversion& conversion, EntityCommon& common);
// REGION, 3DSOLID, BODY and the seven surfaces.
bool convert_modeler_arm(RecordConversion& conversion, const EntityCommonData& data, EntityCommon& common);
// ACAD_TABLE.
bool convert_table_entity_arm(RecordConversion& conversion, EntityCommon& common);
// Proxy entities, point clouds, section objects, lights, cameras and coordination models.
bool convert_proxy_light_arm(RecordConversion& conversion, EntityCommon& common);

// The entity after a record in its owner's chain (a vertex in its POLYLINE's, an ATTRIB in its
// INSERT's), R13 to R2000: the link the record stores, or the handle after its own when it stores
// none; 0 from R2004, where the owner lists its records.
Handle next_in_chain(const RecordConversion& conversion, const EntityCommonData& data, Handle own);

// The UNKNOWN entity that keeps a record no arm converts: its class's DXF name (or "DWG_TYPE_" and
// the code), the common part, the code and the record's whole data buffer.
Entity make_unknown_entity(RecordConversion& conversion, EntityCommon common);

// An embedded MTEXT record as the document's MTEXT, plain or boxed, with a default common part.
MText mtext_from_record(RecordConversion& conversion, object_reader::MTextData data);
Box<MText> boxed_mtext_from_record(RecordConversion& conversion, object_reader::MTextData data);

// A multileader's annotation context in the document's form. Its leader lines keep their own
// settings from R2010 on, the format class that stores them.
MultiLeaderContext convert_mleader_context(object_reader::MLeaderContextData data,
                                           DwgFormatClass format_class);

// The entities that the LEADER, MULTILEADER, MLINE and OLE2FRAME arms make of their readers'
// records, with the values the document does not take (enumerations out of range) replaced by
// their defaults. LEADER takes its dimension style's name from the context and keeps the fields
// that the version and format class store.
Leader leader_from_record(object_reader::LeaderData data, EntityCommon common, const DwgBuildContext& context,
                          DwgFormatClass format_class, DwgVersion version);
MultiLeader multileader_from_record(object_reader::MultiLeaderData data, EntityCommon common,
                                    DwgFormatClass format_class);
MLine mline_from_record(object_reader::MLineData data, EntityCommon common);
Ole2Frame ole2frame_from_record(object_reader::Ole2FrameEntityData data, EntityCommon common);

}  // namespace korvidan
