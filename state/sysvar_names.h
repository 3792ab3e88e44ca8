// The names of the system variables, one enum per bank, each enumerator carrying its cell number.
// The system reads and writes its settings by these names; only the script's own access, the write
// rules and the drawing-file settings blocks take a number at run time.
#pragma once
#include <cstdint>

namespace vk {

// Switches, 0 .. 68, one byte each.
enum class Sw : int16_t {
  MainWindowCreated = 0,
  OutOfMemory = 2,      // the last record allocation failed
  InsertFailed = 3,     // the last insert could not be made
  DrawingModified = 4,  // the drawing has unsaved changes
  ConfigurationLengthMismatch = 5,  // VK.VKT did not have the expected number of lines
  SaveSettings = 6,     // save the settings blocks and the preview bitmap with a drawing
  NoLock = 7,           // drawing files are neither locked nor checked for another's lock
  NewDrawing = 8,       // the next load reads the file's settings
  CoordinatesDescription = 9,  // the coordinates field shows a length or a description
  NegateX = 10,         // typed coordinates and the coordinates field: negate x
  NegateY = 11,
  ExchangeXY = 12,
  UserOrigin = 13,      // coordinates relative to the user origin, which is also the grid origin
  CoordinatesField = 14,
  CoordinatesPolar = 15,
  CoordinatesRelative = 16,  // relative to the previous point of a command
  CoordinatesUnits = 17,     // show unit texts in the coordinates field
  Remeasure = 18,            // re-measure dimensions when scaled
  MarkChangedDimensions = 19,
  BlockMembersVisible = 23,  // block members ignore layer visibility
  BeepBeforeMessages = 24,
  RotateInserts = 25,  // rotate also turns inserts and drawing references
  ScaleInserts = 26,   // scale also scales inserts and drawing references
  DragPreviews = 28,
  FullQualityPreviews = 29,
  FullQualityPan = 30,
  DrawHatches = 31,
  DrawTexts = 32,           // off: every text is drawn as its box
  KeepMirroredTexts = 33,   // mirrored texts stay mirrored after a mirroring scale
  ResolveByLayer = 34,      // change resolves by-layer values
  Sounds = 35,
  DrawingEnabled = 37,      // entity drawing enabled
  DrawReferences = 38,      // draw drawing references
  FullImageRows = 39,       // off: every second row of images thinner than a screen pixel
  ShowMarkers = 40,         // insertion and definition-point markers
  FocusBottomPanel = 41,
  BreakAllowed = 42,        // set at every run start
  StepMode = 43,
  BlockListChanged = 44,
  HideLeftPanel = 45,
  EntityWidths = 46,        // use entity widths for display
  NormUpperCase = 47,       // norm upper-cases; set at every run start
  RightClickEnter = 49,
  CommandLineKeysPlain = 50,  // keys in the command line skip the key scripts and built-in keys
  RepeatMode = 51,            // of interactive commands
  ClearRemovesMarkers = 52,
  InfiniteConstruction = 54,  // construction lines count as infinite for intersection markers
  DrawOnly = 55,              // draw-only mode of creation statements
  BackgroundCache = 56,
  SavedFirst = 57,            // the display switches saved with a drawing: 57 .. 68
  LayerZoomActive = 62,
  AbsoluteHatchAlignment = 64,
  GridVisible = 65,
  Ortho = 66,
  AngleSnap = 67,
  StepSnap = 68,
  SavedLast = 68,
};

// 32-bit integers, 69 .. 766.
enum class Int : int16_t {
  First = 69,
  ReadOnlyLast = 91,  // 69 .. 91 are read-only for scripts
  FontsLoaded = 76,   // mask of loaded fonts
  IoResult = 77,      // last I/O or load result
  EntityClass = 78,   // of the entity last read by etsv
  EntityCount = 79,   // its vertex or attribute count
  ClockFirst = 81,    // year, month, day, day of the week, hour, minute, second, millisecond
  ClockLast = 88,
  ConversionStatus = 89,
  FieldCount = 90,    // of get ... from
  Background = 92,    // palette entry 0
  PaletteFirst = 93,  // palette entries 1 .. 255
  PaletteLast = 347,
  SelectionColour = 348,
  ColourOrder = 349,  // byte order of colour values
  GridColour = 354,
  RubberBandColour = 357,
  SnapMarkerColour = 359,
  SnapAperture = 362,    // pick aperture of the snap pick on a click, in pixels
  MarkerAperture = 363,  // half size of snap markers, the aperture in snap mode 12
  PixelGapThreshold = 364,
  Override3D = 366,
  WorldPrefix = 370,     // prefix characters of world and of user coordinates
  UserPrefix = 371,
  PolarSeparator = 372,
  RelativeMarker = 373,
  TextReferenceMarker = 374,
  KeyCodesFirst = 375,   // built-in key codes: 375 .. 380
  KeyCodesLast = 380,
  IndexSettings = 381,   // index settings word
  ExplodeKind = 382,
  BoxLeft = 384,         // remembered message-box and dialog positions: 384 .. 389
  BoxTop = 385,
  BoxPositionsLast = 389,
  NumberFormat = 391,    // set to -1 at every run start
  ScriptTimer = 394,     // interval in milliseconds; runs while > 0
  EntityLayer = 395,     // entity variables of etsv and svte: 395 .. 404
  EntityColour = 396,
  EntityWidth = 397,
  EntitySline = 398,
  EntityTextFlags = 399,
  EntityLineType = 400,
  EntityHatchPattern = 401,
  EntityDimensionFlags = 402,
  EntityImageMode = 403,
  EntityInsertFlags = 404,
  DxfSettings = 407,     // bit 2 read the LAYER table, bit 3 the BLOCKS section, bits 8 .. 15 version
  HpglPenWidthStep = 408,
  HpglLineTypeFirst = 409,  // HPGL line-type lengths: 409 .. 412
  HpglLineTypeLast = 412,
  PenTableFirst = 413,   // one word per colour 0 .. 16: pen number, velocity
  PenTableLast = 429,
  PolylineSegmentLimit = 430,
  AutosavePeriod = 431,  // seconds
  DialogTimeout = 432,   // seconds
  DashMode = 433,
  MouseConfiguration = 434,
  SavedFirst = 437,      // the drawing-settings block saved with a drawing: 437 .. 766
  BlinkInterval = 442,   // milliseconds; runs while > 0
  SubUnit = 443,         // sub-unit factor of the coordinates field, 0 = none
  LayerFirst = 444,      // layer word of layer n at 444 + n
  LayerLast = 699,
  CurrentLayer = 702,    // the current attributes: 702 .. 709
  CurrentColour = 703,
  CurrentWidth = 704,
  CurrentSline = 705,
  CurrentLineType = 706,
  CurrentPointStyle = 707,
  CurrentHatchPattern = 708,
  CurrentFont = 709,
  PresetFirst = 710,     // ten attribute presets of five values: layer, colour, width, sline, tline
  PresetLast = 759,
  AngleUnit = 760,       // 0 degrees, 1 grads, 2 radians
  LengthDecimals = 761,  // of the coordinates field
  AngleFormat = 762,
  FixedArcSegments = 763,  // 0 = automatic
  DimensionTextFont = 764,
  LinearDecimals = 765,    // of dimension values, low four bits
  AngularDecimals = 766,
  SavedLast = 766,
  Last = 766,
};

// Doubles, 767 .. 1498.
enum class Real : int16_t {
  First = 767,
  UserOriginX = 769,
  UserOriginY = 770,
  SnapX = 771,          // last object-snap point
  SnapY = 772,
  PickedWindow = 775,   // corners of the last selection window as picked: x1, y1, x2, y2
  NormalWindow = 779,   // the selection window normalised, also the stretch window: 779 .. 782
  Extents = 783,        // xmin, ymin, xmax, ymax
  PointBufferFirst = 788,  // 256 points as x, y pairs; also the statistics of info
  PointBufferLast = 1299,
  StatisticsFirst = 788,   // drawing statistics: counts by kind, 788 .. 810
  StatisticsInserts = 801,
  StatisticsEntities = 804,
  StatisticsBlocks = 805,
  StatisticsBlockMembers = 806,
  StatisticsInsertedMembers = 807,
  StatisticsLastKind = 807,
  StatisticsFlattened = 808,  // entities with every insert counted as its block's members
  StatisticsPointsDelivered = 810,
  HeapStatus = 916,        // ten figures
  LayerCounts = 1044,      // entity count of layer n at 1044 + n
  MappingSource = 1300,    // the four-point mapping: source and target quadrilaterals, tolerance
  MappingTarget = 1308,
  MappingTolerance = 1316,
  EntityIndex = 1317,      // entity variables of etsv and svte
  EntitySize = 1318,
  PointSize = 1321,
  HatchSpacing = 1322,
  SavedFirst = 1328,       // the view and dimensioning block saved with a drawing: 1328 .. 1498
  DimensionTextOffset = 1341,
  GridSpacingX = 1348,
  GridSpacingY = 1349,
  CurrentView = 1352,      // eleven view records of ten values: the current view, the ten stored views
  ViewsLast = 1461,
  SavedLast = 1498,
  Last = 1498,
};

constexpr int number(Sw n) { return static_cast<int>(n); }
constexpr int number(Int n) { return static_cast<int>(n); }
constexpr int number(Real n) { return static_cast<int>(n); }

// The cell k places after n, for the ranges the system walks.
constexpr Sw operator+(Sw n, int k) { return static_cast<Sw>(number(n) + k); }
constexpr Int operator+(Int n, int k) { return static_cast<Int>(number(n) + k); }
constexpr Real operator+(Real n, int k) { return static_cast<Real>(number(n) + k); }

constexpr int kViewValues = 10;
constexpr int kStoredViews = 10;
constexpr int kPointBufferValues = number(Real::PointBufferLast) - number(Real::PointBufferFirst) + 1;
constexpr int kCurrentAttributeCount = number(Int::CurrentFont) - number(Int::CurrentLayer) + 1;

// Palette entry k (0 .. 255); entry 0 is the background.
constexpr Int paletteCell(int k) { return Int::Background + k; }
// The layer word of layer l (0 .. 255).
constexpr Int layerCell(int l) { return Int::LayerFirst + l; }
// Value place (0 .. 4) of attribute preset p (0 .. 9).
constexpr Int presetCell(int p, int place) { return Int::PresetFirst + 5 * p + place; }
// Pen table word of colour k (0 .. 16).
constexpr Int penCell(int k) { return Int::PenTableFirst + k; }
// Value k (0 .. 9) of view record slot (0 = the current view, 1 .. 10 the stored views).
constexpr Real viewCell(int slot, int k) { return Real::CurrentView + kViewValues * slot + k; }
// Value k (0 .. 511) of the point buffer.
constexpr Real pointBufferCell(int k) { return Real::PointBufferFirst + k; }

static_assert(number(Int::PaletteLast) == number(paletteCell(255)));
static_assert(number(Int::LayerLast) == number(layerCell(255)));
static_assert(number(Int::PresetLast) == number(presetCell(9, 4)));
static_assert(number(Int::PenTableLast) == number(penCell(16)));
static_assert(number(Real::ViewsLast) == number(viewCell(kStoredViews, kViewValues - 1)));
static_assert(number(Real::LayerCounts) + 255 == number(Real::PointBufferLast));

}  // namespace vk
