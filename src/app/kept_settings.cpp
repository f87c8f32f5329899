#include "kept_settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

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

QString addresses_key(const QString& name)
{
    return QStringLiteral("addresses/") + name;
}

// Space-separated 0x and 40 hexadecimal digits, at most `most` of them; none
// for anything else.
std::optional<QStringList> read_addresses(
    const QSettings& settings, const QString& key, std::size_t most)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    static const QRegularExpression address(QStringLiteral("^0x[0-9a-fA-F]{40}$"));
    const QStringList addresses = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (std::size_t(addresses.size()) > most)
        return std::nullopt;
    for (const QString& each : addresses) {
        if (!address.match(each).hasMatch())
            return std::nullopt;
    }
    return addresses;
}

QString text_key(const QString& name)
{
    return QStringLiteral("texts/") + name;
}

// What is at a path itself, a symlink not followed.
enum class PathKind { Absent, RegularFile, Folder, Other };

PathKind path_kind(const QString& path, qint64* size = nullptr)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return PathKind::Absent;
    if (size != nullptr)
        *size = qint64(status.st_size);
    if (S_ISREG(status.st_mode))
        return PathKind::RegularFile;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::Other;
}

// The file is made empty and private before QSettings writes it: its
// atomic save keeps the permissions of the file it replaces, so the
// settings are never readable by others, not even for a moment. Only a
// regular file of our own is written: QSettings would write through a
// symlink to whatever it names.
bool make_private_file(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, OWNER_FOLDER))
            return false;
    }
    switch (path_kind(path)) {
    case PathKind::RegularFile:
        return QFile::setPermissions(path, OWNER_ONLY);
    case PathKind::Folder:
    case PathKind::Other:
        return false;
    case PathKind::Absent:
        break;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OWNER_ONLY);
}

// The file that failed to load, moved aside whole (a symlink as the link
// itself, a FIFO unread), replacing an older copy. A folder is not ours to move.
bool keep_as_bad(const QString& path)
{
    const PathKind kind = path_kind(path);
    if (kind == PathKind::Absent)
        return true;
    if (kind == PathKind::Folder)
        return false;
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(path + QStringLiteral(".bad"));
    return std::rename(from.constData(), to.constData()) == 0;
}

}  // namespace

const QString KeptSettings::UNREADABLE_TEXT = QStringLiteral("设置文件无法读取，已使用默认设置");
const QString KeptSettings::BAD_KEY_TEXT = QStringLiteral("设置 %1 无效，已忽略");
const QString KeptSettings::UNWRITABLE_TEXT = QStringLiteral("设置文件无法保存");

KeptSettings::KeptSettings(QString file_path, QAction& keep_box,
    std::function<const TokenRule&()> read_rule, std::function<void(const TokenRule&)> apply_rule)
    : QObject(nullptr)
    , file_path_(std::move(file_path))
    , keep_box_(keep_box)
    , read_rule_(std::move(read_rule))
    , apply_rule_(std::move(apply_rule))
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

void KeptSettings::add_addresses(const QString& key, std::size_t most,
    std::function<QStringList()> read, std::function<void(const QStringList&)> apply)
{
    addresses_.push_back({ key, most, std::move(read), std::move(apply) });
}

void KeptSettings::add_text(
    const QString& key, std::function<QString()> read, std::function<void(const QString&)> apply)
{
    texts_.push_back({ key, std::move(read), std::move(apply) });
}

void KeptSettings::start()
{
    if (file_path_.isEmpty() || path_kind(file_path_) == PathKind::Absent)
        return;
    const QStringList bad_keys = restore();
    if (bad_keys.isEmpty() && failed_to_load_)
        report(UNREADABLE_TEXT);
    else if (!bad_keys.isEmpty())
        report(BAD_KEY_TEXT.arg(bad_keys.join(QStringLiteral("、"))));
}

// Key by key: a bad value is ignored alone and named, the others apply. A
// file that is no regular file or is too large is not read at all.
QStringList KeptSettings::restore()
{
    qint64 size = 0;
    if (path_kind(file_path_, &size) != PathKind::RegularFile || size > MAX_SETTINGS_FILE_BYTES) {
        failed_to_load_ = true;
        return {};
    }
    QFile file(file_path_);
    if (!file.open(QIODevice::ReadOnly)) {
        failed_to_load_ = true;
        return {};
    }
    file.close();
    const QSettings settings(file_path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        failed_to_load_ = true;
        return {};
    }
    QStringList bad_keys;
    apply_rule_(read_rule_by_key(settings, bad_keys));
    for (const Switch& each : switches_) {
        const QString key = switch_key(each.key);
        const std::optional<bool> on
            = settings.contains(key) ? read_switch(settings, key) : std::optional(false);
        if (on)
            each.action->setChecked(*on);
        else
            bad_keys.append(key);
    }
    for (const Number& each : numbers_) {
        const QString key = number_key(each.key);
        if (!settings.contains(key))
            continue;  // kept before the number was: its default stays
        const std::optional<double> value = read_number(settings, key, each.low, each.high);
        if (value)
            each.apply(*value);
        else
            bad_keys.append(key);
    }
    for (const Addresses& each : addresses_) {
        const QString key = addresses_key(each.key);
        if (!settings.contains(key))
            continue;
        if (const std::optional<QStringList> addresses = read_addresses(settings, key, each.most))
            each.apply(*addresses);
        else
            bad_keys.append(key);
    }
    for (const Text& each : texts_) {
        const QVariant text = settings.value(text_key(each.key));
        if (text.typeId() == QMetaType::QString)
            each.apply(text.toString());
    }
    // What the file held is kept aside before a save drops its bad values.
    failed_to_load_ = !bad_keys.isEmpty();
    keep_box_.setChecked(true);
    return bad_keys;
}

void KeptSettings::keep(bool on)
{
    if (on) {
        // The box shows what the next start will find.
        if (!save()) {
            report(UNWRITABLE_TEXT);
            keep_box_.setChecked(false);
        }
        return;
    }
    QFile::remove(file_path_);
    // Only an empty folder goes: ours, unless the trader put something there.
    QDir().rmdir(QFileInfo(file_path_).absolutePath());
}

void KeptSettings::save_if_kept()
{
    if (keep_box_.isChecked() && !save())
        report(UNWRITABLE_TEXT);
}

bool KeptSettings::save()
{
    if (file_path_.isEmpty())
        return false;
    const PathKind kind = path_kind(file_path_);
    if (failed_to_load_ || kind == PathKind::Other || kind == PathKind::Folder) {
        if (!keep_as_bad(file_path_))
            return false;
        failed_to_load_ = false;
    }
    if (!make_private_file(file_path_))
        return false;
    QSettings settings(file_path_, QSettings::IniFormat);
    settings.clear();
    write_rule(settings, read_rule_());
    for (const Switch& each : switches_)
        settings.setValue(switch_key(each.key),
            each.action->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    for (const Number& each : numbers_)
        write_number(settings, number_key(each.key), each.read());
    for (const Addresses& each : addresses_)
        settings.setValue(addresses_key(each.key), each.read().join(QLatin1Char(' ')));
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
