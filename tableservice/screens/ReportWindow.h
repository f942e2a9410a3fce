// The back office's summary screens in the main window's frame: maximised, and the report navigator out of the way whenever they come to the front.
#pragma once

namespace core {
class TFrmBase;
}

namespace tableservice {

// Called from the screen's showEvent; harmless outside the frame and when called again.
void showAsReportWindow(core::TFrmBase* form);

} // namespace tableservice
