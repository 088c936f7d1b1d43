// Creating and dropping a hidden SDL window and GL context; SDL's video subsystem is reference counted,
// so this lives beside the game's window in one process.
#include "engine/render/offscreen_gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace engine {

std::unique_ptr<OffscreenGlContext> OffscreenGlContext::Create(int width, int height, std::string& error) {
  // The last argument 0 leaves a value already in the environment alone. This has to come before
  // SDL_InitSubSystem, which reads the variable when it picks a driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // SDL applies these attributes to windows and contexts created afterwards, so they are set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  std::unique_ptr<OffscreenGlContext> c(new OffscreenGlContext());
  c->window_ = SDL_CreateWindow("railshot", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!c->window_) {
    error = std::string("SDL window: ") + SDL_GetError();
    // The destructor leaves the subsystem alone when window_ is null, so this path has to balance
    // the SDL_InitSubSystem above itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  c->context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(c->window_));
  if (!c->context_) {
    error = std::string("GL context: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(c->window_), c->context_);
  // glGetString needs a current context, hence its place after SDL_GL_MakeCurrent; on a null
  // result the description stays empty.
  if (const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) c->description_ = r;
  return c;
}

// Each handle is checked, so an object that Create abandoned halfway is torn down correctly. The
// context goes before the window it was made for.
OffscreenGlContext::~OffscreenGlContext() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

}  // namespace engine
