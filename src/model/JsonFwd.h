#pragma once
// Names the JSON reading types (model/JsonView.h) for headers that only declare functions taking or
// returning them, so that their includers do not compile simdjson. A file that calls those functions
// includes model/JsonView.h itself.

namespace kelvarin {

class JsonView;
class JsonDocument;

}  // namespace kelvarin
