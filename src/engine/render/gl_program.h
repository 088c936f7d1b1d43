// One linked GLSL program from a single source that serves desktop GL 3.3 core and GLES 3.0 alike: the
// version line (and the ES precision) are put in front here. What the shaders compute is their owners'.
#pragma once

#include <string>

namespace engine {

/// A vertex and fragment shader pair; needs a current GL context for its whole life.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// The line(s) in front of every shader for the current context: "#version 330 core" on desktop GL,
  /// "#version 300 es" with high float precision on GLES.
  static std::string VersionPrefix();
  /// Compiles and links; false with the compiler's log in `error`.
  bool Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);
  /// Binds the program for the following draws.
  void Use() const;
  /// The location of a uniform (-1 when the compiler dropped it).
  int Uniform(const char* name) const;
  unsigned Id() const { return program_; }

 private:
  unsigned program_ = 0;
};

}  // namespace engine
