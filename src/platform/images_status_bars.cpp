// Numbered images and status bars.
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

// ---- Images ---------------------------------------------------------------------

namespace {

// The image `number` when it can be written in place as an image of this size: one of
// its own (sharing its pixels with no other), so that a window that makes the same
// image on every tick does not allocate it anew each time.
QImage* ReusableImage(int number, QSize size) {
  // A null result sends the caller on to allocate a new image. Writing to pixels that are shared
  // makes Qt copy them first, so an image still sharing the picture CatchImage decoded is refused
  // here, as is one of another size or format.
  auto it = S().images.find(number);
  if (it == S().images.end()) return nullptr;
  QImage& image = it->second;
  if (image.size() != size || image.format() != QImage::Format_RGB32 || !image.isDetached()) return nullptr;
  return &image;
}

}  // namespace

// Refills the existing image when ReusableImage offers it, else stores a new one. Each side is
// limited to 16384, which at 4 bytes per pixel bounds one image to 1 GiB.
bool CreateImage(int number, int w, int h, uint32_t fill) {
  if (number <= 0 || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  if (QImage* reused = ReusableImage(number, QSize(w, h))) {
    ReleaseDrawingOn(number);
    reused->fill(ToQColor(fill));
    return true;
  }
  QImage image(w, h, QImage::Format_RGB32);
  // The old image is given up only after the new one has been allocated, so a failure here leaves
  // the number as it was.
  if (image.isNull()) return false;
  image.fill(ToQColor(fill));
  ReleaseDrawingOn(number);
  S().images[number] = std::move(image);
  return true;
}

bool IsImage(int number) { return S().images.count(number) != 0; }

void FreeImage(int number) {
  ReleaseDrawingOn(number);
  S().images.erase(number);
}

// Copies pixels, never just a reference, so that later writes to one image cannot show in the
// other. A target of the same size is overwritten in place; otherwise a new image takes its
// number.
bool CopyImage(int source, int target) {
  auto it = S().images.find(source);
  if (it == S().images.end() || target <= 0) return false;
  SettleImage(source);
  // Copying an image onto itself skips the in-place path and goes through copy() below.
  if (target != source && it->second.format() == QImage::Format_RGB32) {
    if (QImage* reused = ReusableImage(target, it->second.size())) {
      ReleaseDrawingOn(target);
      const QImage& from = it->second;
      // Both images are RGB32 here, so a row is 4 bytes per pixel: 100 pixels take 400 bytes.
      const size_t rowBytes = static_cast<size_t>(from.width()) * 4u;
      for (int y = 0; y < from.height(); ++y) std::memcpy(reused->scanLine(y), from.constScanLine(y), rowBytes);
      return true;
    }
  }
  QImage copy = it->second.copy();
  ReleaseDrawingOn(target);
  S().images[target] = std::move(copy);
  return true;
}

int ImageWidth(int number) {
  auto it = S().images.find(number);
  return it == S().images.end() ? 0 : it->second.width();
}

int ImageHeight(int number) {
  auto it = S().images.find(number);
  return it == S().images.end() ? 0 : it->second.height();
}

// Takes colours row by row from the top, with red in the lowest byte. In an image 10 wide, the
// pixel at x 3, y 2 comes from index 23. Too few values change no pixel; surplus ones are ignored.
bool SetImagePixels(int number, std::span<const uint32_t> pixels) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  QImage& image = it->second;
  const size_t needed = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
  if (pixels.size() < needed) return false;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t c = pixels[static_cast<size_t>(y) * image.width() + x];
      // The byte order is turned round for Qt: 0xFF8040 gives red 64, green 128 and blue 255. qRgb
      // adds full opacity.
      row[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  }
  return true;
}

// An unknown image or a point outside it gives 0, so the result alone does not tell a failure from
// a pixel whose value is 0.
uint32_t ImagePixel(int number, int x, int y) {
  auto it = S().images.find(number);
  if (it == S().images.end() || !it->second.valid(x, y)) return 0;
  SettleImage(number);
  return FromQColor(it->second.pixelColor(x, y));
}

bool SaveImageBmp(int number, const std::string& path) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  // Saved with 24 bits per pixel: the colours the program draws, no alpha channel.
  return it->second.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP");
}

bool SaveImagePng(int number, const std::string& path) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  return it->second.save(QString::fromStdString(path), "PNG");
}

bool LoadImageFile(int number, const std::string& path) {
  QImage image(QString::fromStdString(path));
  // Checked before anything is released: an unreadable file leaves the image already under this
  // number untouched.
  if (image.isNull() || number <= 0) return false;
  ReleaseDrawingOn(number);
  // RGB32 is the format ReusableImage asks for, so a loaded image can later be refilled in place.
  S().images[number] = image.convertToFormat(QImage::Format_RGB32);
  return true;
}

void RefreshImageGadget(int gadget) {
  if (GadgetRec* g = FindGadget(gadget); g && g->kind == GadgetKind::Image) ShowImageIn(*g);
}

// ---- Status bars ----------------------------------------------------------------

namespace {

constexpr int kStatusBarHeight = 22;
// With the gap below, these leave a field 18 pixels high in a 22-pixel bar.
constexpr int kFieldTop = 3;
constexpr int kFieldBottomGap = 1;

// The fields side by side from the bar's left edge at the widths they were added with;
// a field that would run past the bar's right edge (the window's) ends there.
class StatusBarWidget : public QWidget {
 public:
  explicit StatusBarWidget(QWidget* parent) : QWidget(parent) {}

  QLabel* AddField(int width) {
    auto* field = new QLabel(this);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The text may use the whole inside of the frame.
    field->setIndent(0);
    field->setMargin(0);
    field->setFont(StatusFieldFont());
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    field->show();
    fields_.push_back({field, std::max(width, 1)});
    Layout();
    return field;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Layout();
  }

 private:
  struct Field {
    QLabel* label;
    int width;
  };

  // Each field starts after the full widths before it, even where those were cut. Widths 100, 200
  // and 150 in a bar 250 wide are shown as 100, 150 and 0; the third would start at 300, and the
  // negative space left becomes 0.
  void Layout() {
    int x = 0;
    for (const Field& f : fields_) {
      const int w = std::max(0, std::min(f.width, width() - x));
      const QRect place(x, kFieldTop, w, height() - kFieldTop - kFieldBottomGap);
      // A field that keeps its place is skipped, so its text is fitted again only when its
      // rectangle changes. The property holds the flag SetStatusBarText last stored, and reads as
      // false before that.
      if (f.label->geometry() != place) {
        f.label->setGeometry(place);
        FitStatusFieldText(f.label, f.label->property("k29longText").toBool());
      }
      x += f.width;
    }
  }

  std::vector<Field> fields_;
};

// The label for a field counted from 0 in the order added, or null. The bar is tested before its
// labels are touched, because they are its children and do not outlive it.
QLabel* StatusField(int number, int field) {
  auto it = S().statusBars.find(number);
  if (it == S().statusBars.end() || !it->second.bar) return nullptr;
  if (field < 0 || field >= static_cast<int>(it->second.fields.size())) return nullptr;
  return it->second.fields[static_cast<size_t>(field)];
}

}  // namespace

bool CreateStatusBar(int number, int window) {
  WindowRec* win = FindWindow(window);
  // Both checks come before the erase, so a refused call leaves an existing bar's record alone.
  if (!win || number <= 0) return false;
  S().statusBars.erase(number);
  auto* bar = new StatusBarWidget(win->widget);
  bar->setFixedHeight(kStatusBarHeight);
  bar->show();
  StatusRec rec;
  rec.bar = bar;
  rec.window = window;
  S().statusBars[number] = rec;
  LayoutWindow(*win, window);
  return true;
}

void AddStatusBarField(int number, int width) {
  auto it = S().statusBars.find(number);
  if (it == S().statusBars.end() || !it->second.bar) return;
  // The cast holds because CreateStatusBar stores a StatusBarWidget as the bar. The label's
  // position in this list is the field number the text functions take.
  it->second.fields.push_back(static_cast<StatusBarWidget*>(it->second.bar.data())->AddField(width));
}

void SetStatusBarText(int number, int field, const std::string& text, int flags) {
  QLabel* label = StatusField(number, field);
  if (!label) return;
  const QString t = QString::fromStdString(text);
  const bool keepsFont = (flags & LongText) != 0;
  const Qt::Alignment alignment = AlignmentOf(flags);
  // Nothing is done when text, alignment and font flag all match, so a caller may repeat the same
  // text often without setting and fitting it each time.
  if (label->text() == t && label->alignment() == alignment && label->property("k29longText").toBool() == keepsFont)
    return;
  label->setText(t);
  label->setAlignment(alignment);
  // Kept on the label so that Layout can fit the text by the same rule after a resize.
  label->setProperty("k29longText", keepsFont);
  FitStatusFieldText(label, keepsFont);
}

std::string GetStatusBarText(int number, int field) {
  QLabel* label = StatusField(number, field);
  return label ? label->text().toStdString() : std::string();
}

// Gives 0 when there is no bar, so the result can be subtracted from a window's height without a
// separate check.
int StatusBarHeight(int number) {
  auto it = S().statusBars.find(number);
  return (it == S().statusBars.end() || !it->second.bar) ? 0 : it->second.bar->height();
}

}  // namespace plat
