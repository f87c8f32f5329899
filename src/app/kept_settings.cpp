#include "kept_settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "rule_alerts.h"
#include "shared/kept_rule.h"

namespace monitor {

namespace {

constexpr int REPORT_MS = 10'000;
constexpr QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OWNER_FOLDER = OWNER_ONLY | QFileDevice::ExeOwner;

QString switch_key(const QString& name)
{
    return QStringLiteral("switches/") + name;
}

QString number_key(const QString& name)
{
    return QStringLiteral("numbers/") + name;
}

QString text_key(const QString& name)
{
    return QStringLiteral("texts/") + name;
}

// The file is made empty and private before QSettings writes it: its
// atomic save keeps the permissions of the file it replaces, so the
// settings are never readable by others, not even for a moment.
bool make_private_file(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, OWNER_FOLDER))
            return false;
    }
    if (QFileInfo::exists(path))
        return QFileInfo(path).isFile() && QFile::setPermissions(path, OWNER_ONLY);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OWNER_ONLY);
}

}  // namespace

const QString KeptSettings::UNREADABLE_TEXT = QStringLiteral("设置文件无法读取，已使用默认设置");
const QString KeptSettings::UNWRITABLE_TEXT = QStringLiteral("设置文件无法保存");

KeptSettings::KeptSettings(QString file_path, RuleAlerts& rules)
    : QObject(nullptr)
    , file_path_(std::move(file_path))
    , rules_(rules)
{
}

void KeptSettings::add_switch(const QString& key, QAction& action)
{
    switches_.push_back({ key, &action });
}

void KeptSettings::add_number(const QString& key, double low, double high,
    std::function<double()> read, std::function<void(double)> apply)
{
    numbers_.push_back({ key, low, high, std::move(read), std::move(apply) });
}

void KeptSettings::add_text(
    const QString& key, std::function<QString()> read, std::function<void(const QString&)> apply)
{
    texts_.push_back({ key, std::move(read), std::move(apply) });
}

void KeptSettings::start()
{
    if (QFileInfo::exists(file_path_) && !restore())
        report(UNREADABLE_TEXT);
}

// Everything is checked before anything is applied: a bad file changes nothing.
bool KeptSettings::restore()
{
    QFile file(file_path_);
    if (!QFileInfo(file_path_).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    const QSettings settings(file_path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    const std::optional<TokenRule> rule = read_rule(settings);
    if (!rule)
        return false;
    std::vector<std::pair<QAction*, bool>> states;
    for (const Switch& each : switches_) {
        const QString key = switch_key(each.key);
        const std::optional<bool> on
            = settings.contains(key) ? read_switch(settings, key) : std::optional(false);
        if (!on)
            return false;
        states.emplace_back(each.action, *on);
    }
    std::vector<std::pair<const Number*, double>> values;
    for (const Number& each : numbers_) {
        const QString key = number_key(each.key);
        if (!settings.contains(key))
            continue;  // kept before the number was: its default stays
        const std::optional<double> value = read_number(settings, key, each.low, each.high);
        if (!value)
            return false;
        values.emplace_back(&each, *value);
    }
    rules_.set_rule(*rule);
    for (const auto& [action, on] : states)
        action->setChecked(on);
    for (const auto& [number, value] : values)
        number->apply(value);
    for (const Text& each : texts_) {
        const QVariant text = settings.value(text_key(each.key));
        if (text.typeId() == QMetaType::QString)
            each.apply(text.toString());
    }
    rules_.actions().keep_settings->setChecked(true);
    return true;
}

void KeptSettings::keep(bool on)
{
    if (on) {
        // The box shows what the next start will find.
        if (!save()) {
            report(UNWRITABLE_TEXT);
            rules_.actions().keep_settings->setChecked(false);
        }
        return;
    }
    QFile::remove(file_path_);
    // Only an empty folder goes: ours, unless the trader put something there.
    QDir().rmdir(QFileInfo(file_path_).absolutePath());
}

void KeptSettings::save_if_kept()
{
    if (rules_.actions().keep_settings->isChecked() && !save())
        report(UNWRITABLE_TEXT);
}

bool KeptSettings::save() const
{
    if (file_path_.isEmpty() || !make_private_file(file_path_))
        return false;
    QSettings settings(file_path_, QSettings::IniFormat);
    settings.clear();
    write_rule(settings, rules_.rule());
    for (const Switch& each : switches_)
        settings.setValue(switch_key(each.key),
            each.action->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    for (const Number& each : numbers_)
        write_number(settings, number_key(each.key), each.read());
    for (const Text& each : texts_)
        settings.setValue(text_key(each.key), each.read());
    settings.sync();
    return settings.status() == QSettings::NoError && QFile::setPermissions(file_path_, OWNER_ONLY);
}

// After the current turn of the event loop, so that the text follows the
// first connection text instead of being hidden by it at once.
void KeptSettings::report(const QString& text)
{
    qWarning("token-monitor: %s: %s", qUtf8Printable(file_path_), qUtf8Printable(text));
    QTimer::singleShot(0, this, [this, text] { Q_EMIT status_text_requested(text, REPORT_MS); });
}

QString kept_settings_file()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/token-monitor/token-monitor.conf");
}

}  // namespace monitor
