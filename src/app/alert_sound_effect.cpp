/*
 * Keeps one QSoundEffect, its source set at construction, and replays it for each alert.
 */
#include "alert_sound_effect.h"

#include <QSoundEffect>

namespace monitor {

const QUrl AlertSoundEffect::SOURCE = QUrl(QStringLiteral("qrc:/alerts/alert.wav"));

AlertSoundEffect::AlertSoundEffect()
    : effect_(std::make_unique<QSoundEffect>())
{
    effect_->setSource(SOURCE);
}

// Defined here because unique_ptr must see the complete QSoundEffect to delete it.
AlertSoundEffect::~AlertSoundEffect() = default;

void AlertSoundEffect::play()
{
    effect_->play();
}

}  // namespace monitor
