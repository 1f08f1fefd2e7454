// The store's view of the settings it obeys.
#include "store/Records.h"

namespace kelvarin {

RecordingFlags recording_flags_from_settings() { return RecordingFlags{}; }

}  // namespace kelvarin
