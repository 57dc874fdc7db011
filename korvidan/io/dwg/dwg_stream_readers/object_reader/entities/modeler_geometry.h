#pragma once

// Readers of the ACIS modeler part that REGION, 3DSOLID, BODY and the surfaces share (SAT text
// blocks or SAB bytes, then the wireframe of isolines, wires and silhouettes), and of the fields
// each surface kind adds. The ACIS data is only checked (SAB parses, SAT is mapped back to text);
// nothing here draws or transforms it.

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/acis/acis_data.h"
#include "korvidan/entities/modeler.h"
#include "korvidan/entities/surface.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// A wire and a silhouette of the wireframe have the document's layout.
using AcisWireData = AcisWire;
using AcisSilhouetteData = AcisSilhouette;
using SweepOptionsData = SweepOptions;

// The modeler part as read is a record of the document (entities/modeler.h), which objects keep
// whole.
using korvidan::ModelerGeometryData;
using korvidan::ModelerHandleEntry;
using korvidan::ModelerTailData;

struct SurfaceData {
  SurfaceKind kind = SurfaceKind::Generic;
  ModelerGeometryData modeler;
  uint16_t surface_version = 1;
  uint16_t u_isolines = 0;
  uint16_t v_isolines = 0;
  SurfaceParameters parameters;  // the alternative of the kind; none for generic surfaces
};

// The largest SAT block a record may announce.
inline constexpr int32_t kMaxSatBlockSize = 50'000'000;

// `data_store` is the record's R2013+ flag saying its SAB bytes live in the data-store section;
// `second_block` is set only for surfaces, which may carry a second ACIS block.
ModelerGeometryData read_modeler_geometry(ObjectRecordReader& record, DwgFormatClass format_class,
                                          DwgVersion version, bool data_store, bool second_block);
AcisWireData read_acis_wire(ObjectRecordReader& record, DwgFormatClass format_class);
Matrix4 read_matrix4(ObjectRecordReader& record);
SweepOptionsData read_surface_sweep_options(ObjectRecordReader& record);
SurfaceData read_surface(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version,
                         bool data_store, SurfaceKind kind);

}  // namespace korvidan::object_reader
