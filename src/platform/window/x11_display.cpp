#include "platform/window/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XShm.h>
#endif

#include "platform/window/frame_presenter.h"

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// What SDL tells of the window on X; false when it is not on X.
bool X11InfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace
#endif

void* X11DisplayOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_SysWMinfo info; X11InfoOf(window, info)) return info.info.x11.display;
#else
  (void)window;
#endif
  return nullptr;
}

unsigned long X11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_SysWMinfo info; X11InfoOf(window, info)) return info.info.x11.window;
#else
  (void)window;
#endif
  return 0;
}

bool X11ErrorOnGoneWindow(const void* error, unsigned long window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto* e = static_cast<const XErrorEvent*>(error);
  // Ours, or another the toolkit still asks after once ours is gone (its
  // coordinates are translated through a window that no longer stands).
  return window != 0 && e != nullptr && (e->error_code == BadWindow || e->error_code == BadDrawable);
#else
  (void)error;
  (void)window;
  return false;
#endif
}

bool X11WindowDestroyed(const SDL_SysWMmsg* message, unsigned long window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return window != 0 && message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
         message->msg.x11.event.type == DestroyNotify && message->msg.x11.event.xdestroywindow.window == window;
#else
  (void)message;
  (void)window;
  return false;
#endif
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
  // The requests written, then what came read into Xlib's queue: the
  // write's own look at the connection reads whatever the server sent, and
  // only this puts it where the wait sees it (the connection is empty by then).
  int (*flush)(Display*) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  using ErrorHandler = int (*)(Display*, XErrorEvent*);
  ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
  // The shared-memory extension, from libXext, which SDL loads too.
  Bool (*shmQuery)(Display*) = nullptr;
  XImage* (*shmCreateImage)(Display*, Visual*, unsigned int, int, char*, XShmSegmentInfo*, unsigned int, unsigned int) = nullptr;
  Bool (*shmAttach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*shmDetach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*shmPutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool) = nullptr;

  bool Load() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return false;
    const auto get = [](void* lib, auto& f, const char* name) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
    };
    get(xlib, getWindowAttributes, "XGetWindowAttributes");
    get(xlib, createGc, "XCreateGC");
    get(xlib, freeGc, "XFreeGC");
    get(xlib, createImage, "XCreateImage");
    get(xlib, putImage, "XPutImage");
    get(xlib, flush, "XFlush");
    get(xlib, sync, "XSync");
    get(xlib, setErrorHandler, "XSetErrorHandler");
    dlclose(xlib);  // only drops the reference dlopen took; SDL keeps it loaded
    if (void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_NOLOAD)) {
      get(xext, shmQuery, "XShmQueryExtension");
      get(xext, shmCreateImage, "XShmCreateImage");
      get(xext, shmAttach, "XShmAttach");
      get(xext, shmDetach, "XShmDetach");
      get(xext, shmPutImage, "XShmPutImage");
      dlclose(xext);
    }
    return getWindowAttributes && createGc && freeGc && createImage && putImage && flush;
  }

  bool HasShm() const { return sync && setErrorHandler && shmQuery && shmCreateImage && shmAttach && shmDetach && shmPutImage; }
};

// Set while a segment is attached: whether the server refused it (a display
// on another machine cannot see our memory).
bool shmRefused = false;
int NoteShmRefused(Display*, XErrorEvent*) {
  shmRefused = true;
  return 0;
}

// The frame's pixels in a segment of memory shared with the X server, so a
// put sends the server a request, not the pixels themselves.
class SharedImage {
 public:
  SharedImage(const XlibCalls& x, Display* display) : x_(x), display_(display) {}
  ~SharedImage() { Drop(); }

  // An image of the size, attached; false when the server cannot take one.
  bool Make(Visual* visual, int depth, int width, int height) {
    Drop();
    image_ = x_.shmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                               static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image_ == nullptr) return false;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height),
                            IPC_CREAT | 0600);
    if (segment_.shmid < 0) return Fail();
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
      segment_.shmaddr = image_->data = nullptr;
      return Fail();
    }
    segment_.readOnly = False;
    // The one wait for the server: whether it took the segment.
    shmRefused = false;
    const auto previous = x_.setErrorHandler(NoteShmRefused);
    const bool attached = x_.shmAttach(display_, &segment_) != 0;
    x_.sync(display_, False);
    x_.setErrorHandler(previous);
    // Removed now, gone once both sides let go of it, however the program ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached || shmRefused) return Fail();
    attached_ = true;
    return true;
  }

  XImage* Image() const { return image_; }

  // The process is ending: nothing more is said to the server.
  void Abandon() {
    attached_ = false;
    image_ = nullptr;
  }

 private:
  bool Fail() {
    Drop();
    return false;
  }

  void Drop() {
    if (attached_) {
      x_.shmDetach(display_, &segment_);
      x_.sync(display_, False);  // the server has let go before the memory goes
      attached_ = false;
    }
    if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
    segment_.shmaddr = nullptr;
    if (image_ != nullptr) {
      image_->data = nullptr;
      image_->f.destroy_image(image_);
      image_ = nullptr;
    }
  }

  const XlibCalls& x_;
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

class XOutput final : public FrameOutput {
 public:
  XOutput(SDL_Window* sdlWindow, const XlibCalls& x, Display* display, ::Window window, Visual* visual, int depth, GC gc)
      : sdlWindow_(sdlWindow), x_(x), display_(display), window_(window), visual_(visual), depth_(depth), gc_(gc) {}
  ~XOutput() override {
    shared_.reset();
    DropImage();
    if (gc_ != nullptr) x_.freeGc(display_, gc_);
  }

  // The size SDL last heard of; a band past the real window is clipped by the server.
  void Size(int& width, int& height) override { SDL_GetWindowSizeInPixels(sdlWindow_, &width, &height); }

  void Put(const ScaledFrame& frame, const std::vector<RowBand>& bands) override {
    if (PutShared(frame, bands)) return;
    if (!ImageFor(frame)) return;
    for (const RowBand& b : bands)
      x_.putImage(display_, window_, gc_, image_, b.left, b.top, b.left, b.top, static_cast<unsigned>(b.right - b.left),
                  static_cast<unsigned>(b.bottom - b.top));
    x_.flush(display_);
  }

  void Abandon() override {
    if (shared_) shared_->Abandon();
    (void)shared_.release();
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
  // Through shared memory where the server can: the bands copied into the
  // segment, each put by a short request. false: put them the plain way.
  bool PutShared(const ScaledFrame& frame, const std::vector<RowBand>& bands) {
    if (!shmUsable_) return false;
    XImage* image = shared_ ? shared_->Image() : nullptr;
    if (image == nullptr || image->width != frame.Width() || image->height != frame.Height()) {
      if (!shared_) shared_ = std::make_unique<SharedImage>(x_, display_);
      if (!shared_->Make(visual_, depth_, frame.Width(), frame.Height())) {
        shared_.reset();
        shmUsable_ = false;
        return false;
      }
      image = shared_->Image();
    }
    for (const RowBand& b : bands) {
      const auto width = static_cast<std::size_t>(b.right - b.left) * sizeof(std::uint32_t);
      for (int y = b.top; y < b.bottom; ++y)
        std::memcpy(image->data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line) +
                        static_cast<std::size_t>(b.left) * sizeof(std::uint32_t),
                    frame.Pixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Width()) + b.left, width);
      x_.shmPutImage(display_, window_, gc_, image, b.left, b.top, b.left, b.top, static_cast<unsigned>(b.right - b.left),
                     static_cast<unsigned>(b.bottom - b.top), False);
    }
    x_.flush(display_);
    return true;
  }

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
  std::unique_ptr<SharedImage> shared_;
  bool shmUsable_ = x_.HasShm() && x_.shmQuery(display_) != 0;
};

}  // namespace

std::unique_ptr<FrameOutput> X11FrameOutput(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11InfoOf(window, info)) return nullptr;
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
