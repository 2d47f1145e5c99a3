/*
 * Builds the program's ProgramSettings from two INI files: the compiled-in defaults first, then
 * the user's file over them. overlay takes FaePassword and AccessCode from one file, replacing a
 * value only when the key holds a valid one and warning when a present key is malformed.
 */
#include "tunewright/widgets/program_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QtDebug>
#include <optional>

#include "tunewright/number_text.h"

namespace tunewright {

namespace {

// A Qt resource path; until the resources are registered it names no file, and overlay then leaves
// every value as built.
constexpr char kDefaultsResource[] = ":/Tunewright.conf";

// A list value ("a, b, c") comes back from QSettings as a QStringList.
QString joined(const QVariant& value) {
  // QSettings splits "1, 2, 3, 4" into a list; joining it gives "1,2,3,4", which read_access_code
  // splits again.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
  return value.toString();
}

std::optional<std::int32_t> read_password(const QSettings& file) {
  const QVariant value = file.value(QStringLiteral("Controller/FaePassword"));
  if (!value.isValid()) return std::nullopt;
  const auto number = parse_int(joined(value).trimmed().toStdString());
  // Outside 0..2147483647 the number does not fit std::int32_t, so the key counts as bad.
  if (!number || *number < 0 || *number > 2147483647) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

std::optional<AccessCode> read_access_code(const QSettings& file) {
  const QVariant value = file.value(QStringLiteral("Controller/AccessCode"));
  if (!value.isValid()) return std::nullopt;
  const QStringList words = joined(value).split(QLatin1Char(','));
  // Exactly four words: "7, 8, 9" is rejected here.
  if (words.size() != 4) return std::nullopt;
  AccessCode code{};
  for (int i = 0; i < 4; ++i) {
    const auto number = parse_int(words[i].trimmed().toStdString());
    // Each word must fit std::uint32_t; one bad word rejects the whole code, and nothing is
    // stored.
    if (!number || *number < 0 || *number > 0xFFFFFFFFll) return std::nullopt;
    code[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(*number);
  }
  return code;
}

// Takes what the file holds; a key present with a bad value keeps the
// earlier value and is named (never its content).
void overlay(const QString& path, ProgramSettings* settings) {
  const QSettings file(path, QSettings::IniFormat);
  // Checked apart from the reads so that a missing key stays silent while a present, malformed one
  // is warned about.
  const bool has_password = file.contains(QStringLiteral("Controller/FaePassword"));
  const bool has_code = file.contains(QStringLiteral("Controller/AccessCode"));
  if (const auto password = read_password(file))
    settings->fae_password = *password;
  else if (has_password)
    qWarning("%s: [Controller] FaePassword is not a number from 0 to 2147483647; the default is used.",
             qUtf8Printable(QDir::toNativeSeparators(path)));
  if (const auto code = read_access_code(file))
    settings->access_code = *code;
  else if (has_code)
    qWarning("%s: [Controller] AccessCode is not four numbers from 0 to 4294967295; the default is used.",
             qUtf8Printable(QDir::toNativeSeparators(path)));
}

}  // namespace

QString user_settings_file() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(folder).filePath(QStringLiteral("Tunewright/Tunewright.conf"));
}

ProgramSettings load_program_settings(const QString& user_file) {
  ProgramSettings settings;
  overlay(QString::fromLatin1(kDefaultsResource), &settings);
  // An empty or absent user file leaves the defaults as they are.
  if (!user_file.isEmpty() && QFileInfo::exists(user_file)) overlay(user_file, &settings);
  return settings;
}

}  // namespace tunewright
