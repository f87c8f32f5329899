#include "desktop_notifier.h"

#include <utility>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "build_settings.h"

namespace monitor {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
const QString DEFAULT_ACTION = QStringLiteral("default");
const QString RECORD_ACTION = QStringLiteral("alert-record");
// The desktop entry's name, also the icon's.
const QString DESKTOP_ENTRY = QStringLiteral("token-monitor");
constexpr int CALL_TIMEOUT_MS = 5000;
constexpr int BALLOON_MS = 10000;
constexpr int STATUS_MS = 5000;

QDBusMessage notifications_call(const QString& method)
{
    return QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, method);
}

// A token's name may hold anything; a server that reads markup must see it as
// text.
QString body_text(const AlertMessage& message, bool markup)
{
    return markup ? message.body().toHtmlEscaped() : message.body();
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QSystemTrayIcon* tray, StatusRequest status,
    std::function<void(const QString&)> on_click, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , tray_(tray)
    , status_(std::move(status))
    , on_click_(std::move(on_click))
{
    if (tray_)
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!balloon_address_.isEmpty())
                on_click_(balloon_address_);
        });
}

void DesktopNotifier::deliver(const AlertMessage& message)
{
    if (!bus_.isConnected()) {
        deliver_without_service(message);
        return;
    }
    if (body_markup_) {
        send_notification(message);
        return;
    }
    // Queued before asking, so the reply that empties the queue finds this alert in it.
    waiting_.push_back(message);
    ask_capabilities();
}

// QtDBus connects signals by their slot's signature only.
void DesktopNotifier::ask_capabilities()
{
    // One query serves every alert that arrives before its reply; those only join the queue.
    if (asking_)
        return;
    asking_ = true;
    bus_.connect(SERVICE, PATH, INTERFACE, QStringLiteral("ActionInvoked"), this,
        SLOT(on_action_invoked(uint, QString)));
    bus_.connect(SERVICE, PATH, INTERFACE, QStringLiteral("NotificationClosed"), this,
        SLOT(on_notification_closed(uint, uint)));
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(notifications_call(QStringLiteral("GetCapabilities")), CALL_TIMEOUT_MS),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QStringList> reply = *watcher;
        // Emptying the member first means each alert leaves the queue once, whichever route it
        // then takes.
        std::vector<AlertMessage> waiting = std::exchange(waiting_, {});
        // `body_markup_` stays unset here, so the next alert asks again instead of giving up on
        // the service.
        if (reply.isError()) {
            for (const AlertMessage& message : waiting)
                deliver_without_service(message);
            return;
        }
        // Set before the loop because send_notification reads it. A stored false also counts as an
        // answer and ends the queueing.
        body_markup_ = reply.value().contains(QStringLiteral("body-markup"));
        for (const AlertMessage& message : waiting)
            send_notification(message);
    });
}

void DesktopNotifier::send_notification(const AlertMessage& message)
{
    QDBusMessage call = notifications_call(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), DESKTOP_ENTRY);
    call << QString::fromUtf8(build_settings::APP_NAME) << uint(0) << DESKTOP_ENTRY << message.title
         << body_text(message, body_markup_.value_or(false))
         << QStringList { DEFAULT_ACTION, QStringLiteral("显示"), RECORD_ACTION,
                QStringLiteral("提醒记录") }
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, CALL_TIMEOUT_MS), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, message] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // The service went away; ask again before the next alert.
            body_markup_.reset();
            deliver_without_service(message);
            return;
        }
        shown_[reply.value()] = message.first_address;
        if (shown_.size() > MAX_SHOWN)
            shown_.erase(shown_.begin());
    });
}

void DesktopNotifier::deliver_without_service(const AlertMessage& message)
{
    if (tray_ && tray_->isVisible() && QSystemTrayIcon::supportsMessages()) {
        balloon_address_ = message.first_address;
        tray_->showMessage(message.title, message.body(), tray_->icon(), BALLOON_MS);
        return;
    }
    status_(message.title + QStringLiteral("  ") + message.lines.value(0), STATUS_MS);
}

void DesktopNotifier::on_action_invoked(uint id, const QString& action_key)
{
    const auto shown = shown_.find(id);
    if (shown == shown_.end())
        return;
    if (action_key == RECORD_ACTION && open_record_) {
        open_record_();
        return;
    }
    if (action_key != DEFAULT_ACTION)
        return;
    const QString address = shown->second;
    // Not every server closes a notification on its action; once acted on it
    // has done its work.
    QDBusMessage close = notifications_call(QStringLiteral("CloseNotification"));
    close << id;
    bus_.call(close, QDBus::NoBlock);
    on_click_(address);
}

void DesktopNotifier::on_notification_closed(uint id, uint reason)
{
    Q_UNUSED(reason);
    shown_.erase(id);
}

}  // namespace monitor
