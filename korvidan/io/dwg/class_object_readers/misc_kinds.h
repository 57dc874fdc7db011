#pragma once

// Inside the miscellaneous class reader: the kinds in their fixed order and the readers of each
// family of kinds, which the dispatch calls once the class name is known.

#include <cstdint>

#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/objects/misc_object_record.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

// The kinds in the order of MiscObjectKinds.
enum class MiscKind : uint8_t {
  SpatialIndex,
  LayerFilter,
  PartialViewingIndex,
  VbaProject,
  SectionManager,
  SectionSettings,
  LightList,
  Sun,
  RenderSettings,
  MentalRayRenderSettings,
  RapidRtRenderSettings,
  GradientBackground,
  GroundPlaneBackground,
  IblBackground,
  ImageBackground,
  SkylightBackground,
  SolidBackground,
  RenderEntry,
  RenderEnvironment,
  RenderGlobal,
  MotionPath,
  CurvePath,
  PointPath,
  TvDeviceProperties,
  PointCloudDef,
  PointCloudDefEx,
  PointCloudDefReactor,
  PointCloudDefReactorEx,
  PointCloudColorMap,
  CoordinationModelDefinition,
  ContextDataManager,
  SunStudy,
  DataTable,
  DataLink,
  PersSubentManager,
  GeoMapImage,
  DetailViewStyle,
  SectionViewStyle,
  AcmeCommandHistory,
  AcmeScope,
  AcmeStateMgr,
  CsacDocumentOptions,
  ViewRepSourceMgr,
  ViewRepStandard,
  ViewRepOrientationDef,
  ViewRepOrientation,
  ViewRepSectionDefinition,
  ModelSpaceViewSelSet,
  ViewRep,
  ViewRepModelSpaceSource,
};

// Render settings, render environment, global options and entries, and the backgrounds.
MiscObjectKinds read_render_family(MiscKind kind, ClassFields& f);
// Sun, sun study, light list, paths and point clouds.
MiscObjectKinds read_sun_path_cloud_family(MiscKind kind, ClassFields& f);
// Section and detail view styles, section manager and section settings.
MiscObjectKinds read_section_family(MiscKind kind, ClassFields& f);
// View representations and their companion objects.
MiscObjectKinds read_view_rep_family(MiscKind kind, ClassFields& f);
// Data tables and links, indexes, layer filter, device, coordination-model and map-image objects,
// context data and persistent sub-entity managers.
MiscObjectKinds read_data_index_family(MiscKind kind, ClassFields& f);

}  // namespace korvidan::dwg_class
