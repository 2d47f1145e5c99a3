/*
 * Builds the QApplication, its resources and Qt's own translations, then lets only one copy per
 * instance name go on. That copy truncates its log, applies the settings, and runs the main window
 * modally until it closes, raising it whenever a later start asks.
 */
#include "tunewright/ui/program.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "tunewright/text_lookup.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/ui/single_instance.h"
#include "tunewright/widgets/program_state.h"
#include "tunewright/widgets/resources.h"

namespace tunewright {

// Returns null, with nothing installed, when no Qt language is looked up or its qtbase file fails
// to load. On success the translator is parented to the application, which owns the released
// pointer.
QTranslator* install_qt_translations() {
  const std::string language = lookup_text("Start Page", "Qt language");
  if (language == kMissingText) return nullptr;
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  QCoreApplication::installTranslator(translator.get());
  return translator.release();
}

int run_tunewright(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tunewright"));
  init_tunewright_resources();
  install_qt_translations();

  SingleInstance instance(instance_name());
  // A later start only asks the running copy to raise its window, then exits with 0.
  if (!instance.acquire()) {
    instance.ask_first_to_show();
    return 0;
  }
  // Only the one running copy writes its log.
  g_demo_log_stream.open("data.txt", std::ios::out | std::ios::trunc);

  QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/tunewright.png")));
  theApp.apply_settings(load_program_settings());

  CTunewrightDlg window;
  QObject::connect(&instance, &SingleInstance::showRequested, &window, &CTunewrightDlg::bring_to_front);
  window.show();
  window.OnInitDialog();
  window.exec();
  return 0;
}

}  // namespace tunewright
