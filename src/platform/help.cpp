// Help pages and the manual, opened with the platform's own viewer.
#include <QDir>
#include <QFileInfo>

#include "platform/host.h"
#include "platform/ui.h"

namespace plat {

bool OpenHelpTopic(const std::string& helpFile, const std::string& topic) {
  if (!topic.empty()) {
    // The help's pages lie beside the help file or in a folder named after it.
    const QFileInfo help(QString::fromStdString(helpFile));
    const QString name = QString::fromStdString(topic);
    const QString candidates[] = {
        help.dir().filePath(name),
        help.dir().filePath(help.completeBaseName() + "/" + name),
    };
    for (const QString& page : candidates) {
      if (FileExists(page.toStdString())) return OpenDocument(page.toStdString());
    }
  }
  return OpenDocument(helpFile);
}

}  // namespace plat
