#include "alert_sound_effect.h"

#include <QSoundEffect>

namespace monitor {

const QUrl AlertSoundEffect::SOURCE = QUrl(QStringLiteral("qrc:/alerts/alert.wav"));
const QUrl AlertSoundEffect::WATCH_SOURCE = QUrl(QStringLiteral("qrc:/alerts/watch.wav"));

AlertSoundEffect::AlertSoundEffect(const QUrl& source)
    : effect_(std::make_unique<QSoundEffect>())
{
    effect_->setSource(source);
}

// Defined here because unique_ptr must see the complete QSoundEffect to delete it.
AlertSoundEffect::~AlertSoundEffect() = default;

void AlertSoundEffect::play()
{
    effect_->play();
}

}  // namespace monitor
