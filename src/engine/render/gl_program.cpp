// Compiling and linking shaders through libepoxy, with the version prefix chosen from the context.
// The shader sources live with the renderer that uses them.
#include "engine/render/gl_program.h"

#include <epoxy/gl.h>

namespace engine {

namespace {

// Reads the info log of a program or a shader, which GL serves through separate calls. The
// reported length counts the terminating zero, and the string gets at least one character even
// when there is no log.
std::string Log(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
          : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  program ? glGetProgramInfoLog(object, length, nullptr, log.data())
          : glGetShaderInfoLog(object, length, nullptr, log.data());
  return log;
}

// Returns the shader name, which the caller must delete, or 0 with the log in `error`; a failed
// shader is already deleted here.
GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = Log(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

std::string GlProgram::VersionPrefix() {
  // GLSL wants the version line before any other code, so it has to lead the joined source. ES
  // fragment shaders have no default float precision, hence the second line there.
  if (epoxy_is_desktop_gl()) return "#version 330 core\n";
  return "#version 300 es\nprecision highp float;\n";
}

bool GlProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string& error) {
  const std::string prefix = VersionPrefix();
  std::string why;
  const GLuint vs = Compile(GL_VERTEX_SHADER, prefix + vertexSource, why);
  if (!vs) {
    error = std::string(name) + " vertex shader: " + why;
    return false;
  }
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + fragmentSource, why);
  if (!fs) {
    glDeleteShader(vs);
    error = std::string(name) + " fragment shader: " + why;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Attached shaders are only marked for deletion: GL frees them together with the program, so
  // this suits a failed link too.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = std::string(name) + " program: " + Log(program_, true);
    glDeleteProgram(program_);
    // Back to 0 so that the destructor does not delete the same name again.
    program_ = 0;
    return false;
  }
  return true;
}

void GlProgram::Use() const { glUseProgram(program_); }

int GlProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace engine
