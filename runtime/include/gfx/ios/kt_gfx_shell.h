// What the OpenGL ES device needs of the application shell: the views it renders into and
// presents, the context's API version and the screens' brightness. The running program's shell
// is the application delegate; tests hand the device a view of their own.
#pragma once

class VyrView;

class KtGfxShell {
public:
  virtual ~KtGfxShell() = default;
  // The device's own screen; null when there is none.
  virtual VyrView* deviceView() = 0;
  // The external display's view; null when none is attached.
  virtual VyrView* externalView() = 0;
  // The OpenGL ES major version the shell asked for and got (2 or 3); 0 without a context.
  virtual int apiVersion() = 0;
  virtual void setBrightness(float brightness) = 0;
  // Whether the launch splash still covers the screen: the graphics system draws its logo over
  // each presented frame until the game clears it.
  virtual bool splashShown() { return true; }
};

// The shell of the running program: the application delegate's view controllers.
class KtGfxDelegateShell : public KtGfxShell {
public:
  VyrView* deviceView() override;
  VyrView* externalView() override;
  int apiVersion() override;
  void setBrightness(float brightness) override;
  // Until ktApplicationClearSplashScreen has been served on the device screen's frame.
  bool splashShown() override;
};

// Fixed views, for tests and tools that make their own context.
class KtGfxViewShell : public KtGfxShell {
public:
  KtGfxViewShell(VyrView* device, int apiVersion) : m_device(device), m_apiVersion(apiVersion) {}
  VyrView* deviceView() override { return m_device; }
  VyrView* externalView() override { return m_external; }
  int apiVersion() override { return m_apiVersion; }
  void setBrightness(float brightness) override { m_brightness = brightness; }

  void setExternalView(VyrView* view) { m_external = view; }
  float brightness() const { return m_brightness; }

private:
  VyrView* m_device;
  VyrView* m_external = nullptr;
  int m_apiVersion;
  float m_brightness = 1.0f;
};
