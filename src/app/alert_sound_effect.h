#pragma once

#include <memory>

#include <QUrl>

#include "alert_channel.h"

class QSoundEffect;

namespace monitor {

// The alert's chime, compiled into the program, played by Qt Multimedia.
// Without an audio device nothing is heard and nothing fails.
class AlertSoundEffect final : public AlertSound {
public:
    static const QUrl SOURCE;
    // The watchlist's stage alerts: three falling tones, unlike the chime.
    static const QUrl WATCH_SOURCE;

    explicit AlertSoundEffect(const QUrl& source = SOURCE);
    ~AlertSoundEffect() override;

    void play() override;
    QSoundEffect& effect() { return *effect_; }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace monitor
