#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "alert_channel.h"
#include "views/status_request.h"

class QSystemTrayIcon;

namespace monitor {

// Sends alerts to the freedesktop Notifications service on the session bus
// (GNOME, KDE, Xfce, dunst...). Where no such service answers, the tray's
// balloon message takes the alert, and without a tray the status line. A
// click on the notification (its default action) or on the balloon hands the
// first token's address to `on_click`. The bus is first touched by the first
// alert.
class DesktopNotifier final : public QObject, public AlertChannel {
    Q_OBJECT
public:
    // `tray` may be null; `status` asks for the status line's text.
    DesktopNotifier(QDBusConnection bus, QSystemTrayIcon* tray, StatusRequest status,
        std::function<void(const QString& address)> on_click, QObject* parent = nullptr);

    void deliver(const AlertMessage& message) override;
    // What the notification's 提醒记录 action does.
    void set_record_opener(std::function<void()> open) { open_record_ = std::move(open); }

private Q_SLOTS:
    void on_action_invoked(uint id, const QString& action_key);
    void on_notification_closed(uint id, uint reason);

private:
    void ask_capabilities();
    void send_notification(const AlertMessage& message);
    void deliver_without_service(const AlertMessage& message);

    QDBusConnection bus_;
    QSystemTrayIcon* tray_;
    StatusRequest status_;
    std::function<void(const QString&)> on_click_;
    std::function<void()> open_record_;
    // Unknown until the service has told whether it reads markup in bodies;
    // alerts wait for the answer.
    std::optional<bool> body_markup_;
    bool asking_ = false;
    std::vector<AlertMessage> waiting_;
    // The first token of each notification still shown, by its id. A server
    // that never says a notification closed would grow it with every alert:
    // past this many, the oldest (servers count ids up) is let go.
    static constexpr std::size_t MAX_SHOWN = 256;
    std::map<uint, QString> shown_;
    QString balloon_address_;
};

}  // namespace monitor
