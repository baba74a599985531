/*
 * Creates the settings dialog once, parented to the room window, and brings it forward.
 */
#include "av/RoomAVSettings.h"

#include "av/ExpertSettingsForm.h"

void TRoomAVSettings::ShowExpertSettings() {
    if (form_ == nullptr)
        form_ = new TfrmExpertSettings(room_.Window());
    form_->show();
    form_->raise();
    form_->activateWindow();
}
