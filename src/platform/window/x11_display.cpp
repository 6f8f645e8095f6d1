#include "platform/window/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <type_traits>

#include "platform/window/frame_presenter.h"

void* X11DisplayOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#else
  (void)window;
#endif
  return nullptr;
}

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The few Xlib calls the output makes, from the copy of Xlib SDL loaded.
struct XlibCalls {
  Status (*getWindowAttributes)(Display*, ::Window, XWindowAttributes*) = nullptr;
  GC (*createGc)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
  int (*freeGc)(Display*, GC) = nullptr;
  XImage* (*createImage)(Display*, Visual*, unsigned int, int, int, char*, unsigned int, unsigned int, int, int) = nullptr;
  int (*putImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int) = nullptr;
  int (*flush)(Display*) = nullptr;

  bool Load() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return false;
    const auto get = [&](auto& f, const char* name) { f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(xlib, name)); };
    get(getWindowAttributes, "XGetWindowAttributes");
    get(createGc, "XCreateGC");
    get(freeGc, "XFreeGC");
    get(createImage, "XCreateImage");
    get(putImage, "XPutImage");
    get(flush, "XFlush");
    dlclose(xlib);  // only drops the reference dlopen took; SDL keeps it loaded
    return getWindowAttributes && createGc && freeGc && createImage && putImage && flush;
  }
};

class XOutput final : public FrameOutput {
 public:
  XOutput(SDL_Window* sdlWindow, const XlibCalls& x, Display* display, ::Window window, Visual* visual, int depth, GC gc)
      : sdlWindow_(sdlWindow), x_(x), display_(display), window_(window), visual_(visual), depth_(depth), gc_(gc) {}
  ~XOutput() override {
    DropImage();
    if (gc_ != nullptr) x_.freeGc(display_, gc_);
  }

  // The size SDL last heard of; a band past the real window is clipped by the server.
  void Size(int& width, int& height) override { SDL_GetWindowSizeInPixels(sdlWindow_, &width, &height); }

  void Put(const ScaledFrame& frame, const std::vector<RowBand>& bands) override {
    if (!ImageFor(frame)) return;
    for (const RowBand& b : bands)
      x_.putImage(display_, window_, gc_, image_, b.left, b.top, b.left, b.top, static_cast<unsigned>(b.right - b.left),
                  static_cast<unsigned>(b.bottom - b.top));
    x_.flush(display_);
  }

  void Abandon() override {
    if (image_ != nullptr) image_->data = nullptr;  // the frame's own memory
    image_ = nullptr;
    gc_ = nullptr;
  }

  // A 32-bit image with the layout of our pixels: the visual is checked once.
  bool Suits() {
    XImage* probe = x_.createImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (probe == nullptr) return false;
    const bool ok = probe->bits_per_pixel == 32 && probe->red_mask == 0xFF0000 && probe->green_mask == 0xFF00 &&
                    probe->blue_mask == 0xFF;
    probe->data = nullptr;
    probe->f.destroy_image(probe);
    return ok;
  }

 private:
  // An XImage over the frame's pixels, made anew when the frame moved or changed size.
  bool ImageFor(const ScaledFrame& frame) {
    auto* data = const_cast<char*>(reinterpret_cast<const char*>(frame.Pixels()));
    if (image_ != nullptr && image_->data == data && image_->width == frame.Width() && image_->height == frame.Height())
      return true;
    DropImage();
    image_ = x_.createImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data,
                            static_cast<unsigned>(frame.Width()), static_cast<unsigned>(frame.Height()), 32,
                            frame.Width() * 4);
    return image_ != nullptr;
  }

  void DropImage() {
    if (image_ == nullptr) return;
    image_->data = nullptr;  // XDestroyImage would free the frame's memory
    image_->f.destroy_image(image_);
    image_ = nullptr;
  }

  SDL_Window* sdlWindow_;
  XlibCalls x_;
  Display* display_;
  ::Window window_;
  Visual* visual_;
  int depth_;
  GC gc_;
  XImage* image_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameOutput> X11FrameOutput(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  XlibCalls x;
  if (!x.Load()) return nullptr;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  XWindowAttributes attributes{};
  // True colour, or the direct colour SDL prefers, whose ramps it leaves even.
  if (x.getWindowAttributes(display, xwindow, &attributes) == 0 || attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
    return nullptr;
  GC gc = x.createGc(display, xwindow, 0, nullptr);
  if (gc == nullptr) return nullptr;
  auto output = std::make_unique<XOutput>(window, x, display, xwindow, attributes.visual, attributes.depth, gc);
  if (!output->Suits()) return nullptr;
  return output;
}

#else

std::unique_ptr<FrameOutput> X11FrameOutput(SDL_Window*) { return nullptr; }

#endif
