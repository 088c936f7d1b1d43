// The OpenGL passes of a frame: sky gradient, opaque then blended instanced batches with a flat-shaded sun,
// ambient and distance fog (unlit ribbons among the blended ones), and one 2D pass for the overlay and the
// UI. Shaders stay within GLSL ES 3.00.
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/driver_allocations.h"
#include "engine/render/font.h"
#include "engine/render/gl_program.h"
#include "engine/render/mesh.h"

namespace engine {

namespace {

// GL takes offsets into the bound buffer as pointers; this is the one place that turns one into the other.
const void* BufferOffset(std::uintptr_t offset) {
  return reinterpret_cast<const void*>(offset);  // NOLINT(performance-no-int-to-ptr): GL's own convention
}

constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in vec4 iSpecular;
layout(location = 11) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
flat out vec4 vColor;
flat out vec4 vSpecular;
flat out vec4 vEmission;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vColor = iColor;
  vSpecular = iSpecular;
  vEmission = iEmission;
  gl_Position = uViewProj * world;
}
)";

constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vColor;
flat in vec4 vSpecular;
flat in vec4 vEmission;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
out vec4 oColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 toSun = -uSunDirection;
  float lit = max(dot(n, toSun), 0.0);
  vec3 toEye = normalize(uEye - vWorld);
  float highlight = lit > 0.0 ? pow(max(dot(n, normalize(toSun + toEye)), 0.0), max(vSpecular.w, 1.0)) : 0.0;
  vec3 color = vColor.rgb * (uAmbient + uSunColor * lit) + vSpecular.rgb * uSunColor * highlight + vEmission.rgb;
  float fog = uFog.z * clamp((length(vWorld - uEye) - uFog.x) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
  oColor = vec4(mix(color, uFogColor, fog), vColor.a);
}
)";

// Ribbons (trails) are unlit: their colour is what shows, faded into the fog like everything else.
constexpr const char* kRibbonVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
void main() {
  vWorld = aPosition;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

constexpr const char* kRibbonFragment = R"(
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
out vec4 oColor;
void main() {
  float fog = uFog.z * clamp((length(vWorld - uEye) - uFog.x) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
  oColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a);
}
)";

// One triangle that covers the screen, from the vertex index alone.
constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform float uHasCamera;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
out vec4 oColor;
void main() {
  float height;
  if (uHasCamera > 0.5) {
    vec4 nearPoint = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 farPoint = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 ray = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    height = ray.y;
  } else {
    height = (vNdc.y * 0.5 + 0.5) * 0.6;  // the whole screen spans horizon to high sky
  }
  vec3 color = height >= 0.0 ? mix(uHorizon, uTop, pow(clamp(height / 0.6, 0.0, 1.0), 0.7))
                             : mix(uHorizon, uBelow, clamp(-height * 6.0, 0.0, 1.0));
  oColor = vec4(color, 1.0);
}
)";

constexpr const char* kPaintVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
flat out vec4 vShape;
flat out vec4 vColor;
void main() {
  vUv = aUv;
  vShape = aShape;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kPaintFragment = R"(
in vec2 vUv;
flat in vec4 vShape;
flat in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() {
  float coverage = 1.0;
  if (vShape.w < 0.5) {
    // Signed distance to a rounded box, one pixel of smoothing at the edge.
    float r = vShape.z;
    vec2 q = abs(vUv) - vShape.xy + vec2(r);
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
    coverage = clamp(0.5 - d, 0.0, 1.0);
  } else if (vShape.w < 1.5) {
    coverage = texture(uAtlas, vUv).r;
  }
  oColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

constexpr GLuint kInstanceLocation = 2;
constexpr GLuint kInstanceAttributes = 10;  // four model columns, three normal columns, three colours

struct GpuMesh {
  const Mesh* mesh = nullptr;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLsizei vertices = 0;
};

void SetVec3(int location, Vec3 v) { glUniform3f(location, v.x, v.y, v.z); }
void SetColor3(int location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

struct GlRenderer::Gpu {
  GlProgram scene, sky, paint, ribbon;
  std::vector<GpuMesh> meshes;
  GLuint instances = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint ribbonVao = 0, ribbonVbo = 0;
  GLsizeiptr ribbonCapacity = 0;
  GLuint skyVao = 0;
  GLuint paintVao = 0, paintVbo = 0;
  GLsizeiptr paintCapacity = 0;
  GLuint atlas = 0;

  ~Gpu() {
    for (GpuMesh& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
    }
    glDeleteBuffers(1, &instances);
    glDeleteVertexArrays(1, &ribbonVao);
    glDeleteBuffers(1, &ribbonVbo);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteVertexArrays(1, &paintVao);
    glDeleteBuffers(1, &paintVbo);
    glDeleteTextures(1, &atlas);
  }

  const GpuMesh* Find(const Mesh* mesh) const {
    for (const GpuMesh& m : meshes) {
      if (m.mesh == mesh) return &m;
    }
    return nullptr;
  }

  void Upload(const Mesh& mesh) {
    GpuMesh m;
    m.mesh = &mesh;
    m.vertices = static_cast<GLsizei>(mesh.Vertices().size());
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Vertices().size() * sizeof(MeshVertex)),
                 mesh.Vertices().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          BufferOffset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          BufferOffset(offsetof(MeshVertex, normal)));
    for (GLuint i = 0; i < kInstanceAttributes; ++i) {
      glEnableVertexAttribArray(kInstanceLocation + i);
      glVertexAttribDivisor(kInstanceLocation + i, 1);
    }
    glBindVertexArray(0);
    meshes.push_back(m);
  }

  // Points the instance attributes of a mesh's VAO at one batch's run of the instance buffer.
  void BindInstances(std::size_t first) const {
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    const auto base = static_cast<std::uintptr_t>(first * sizeof(DrawInstance));
    for (GLuint column = 0; column < 4; ++column) {
      glVertexAttribPointer(kInstanceLocation + column, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                            BufferOffset(base + offsetof(DrawInstance, model) + column * sizeof(Vec4)));
    }
    for (GLuint column = 0; column < 3; ++column) {
      glVertexAttribPointer(kInstanceLocation + 4 + column, 3, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                            BufferOffset(base + offsetof(DrawInstance, normal) + column * sizeof(Vec4)));
    }
    glVertexAttribPointer(kInstanceLocation + 7, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                          BufferOffset(base + offsetof(DrawInstance, color)));
    glVertexAttribPointer(kInstanceLocation + 8, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                          BufferOffset(base + offsetof(DrawInstance, specular)));
    glVertexAttribPointer(kInstanceLocation + 9, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                          BufferOffset(base + offsetof(DrawInstance, emission)));
  }
};

GlRenderer::GlRenderer() : gpu_(std::make_unique<Gpu>()) {
  std::string error;
  if (!gpu_->scene.Build("scene", kSceneVertex, kSceneFragment, error) ||
      !gpu_->sky.Build("sky", kSkyVertex, kSkyFragment, error) ||
      !gpu_->paint.Build("2D", kPaintVertex, kPaintFragment, error) ||
      !gpu_->ribbon.Build("ribbon", kRibbonVertex, kRibbonFragment, error)) {
    error_ = error;
    return;
  }
  for (int s = 0; s < kMeshShapeCount; ++s) gpu_->Upload(Mesh::Builtin(static_cast<MeshShape>(s)));
  glGenBuffers(1, &gpu_->instances);
  glGenVertexArrays(1, &gpu_->skyVao);

  glGenVertexArrays(1, &gpu_->ribbonVao);
  glGenBuffers(1, &gpu_->ribbonVbo);
  glBindVertexArray(gpu_->ribbonVao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->ribbonVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                        BufferOffset(offsetof(RibbonVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                        BufferOffset(offsetof(RibbonVertex, color)));

  glGenVertexArrays(1, &gpu_->paintVao);
  glGenBuffers(1, &gpu_->paintVbo);
  glBindVertexArray(gpu_->paintVao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->paintVbo);
  const auto attribute = [](GLuint location, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(PaintVertex), BufferOffset(offset));
  };
  attribute(0, 2, offsetof(PaintVertex, position));
  attribute(1, 2, offsetof(PaintVertex, uv));
  attribute(2, 4, offsetof(PaintVertex, shape));
  attribute(3, 4, offsetof(PaintVertex, color));
  glBindVertexArray(0);

  font_ = Font::Default();
  if (!font_) {
    error_ = std::string("cannot load the font ") + kDefaultFontPath;
    return;
  }
  // Mesa's mipmap generation keeps a couple of blocks it never frees; they are not ours to report.
  DriverAllocations driverOwn;
  glGenTextures(1, &gpu_->atlas);
  glBindTexture(GL_TEXTURE_2D, gpu_->atlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_->AtlasWidth(), font_->AtlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font_->AtlasPixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GlRenderer::~GlRenderer() = default;

void GlRenderer::Draw(World& world) {
  ++frames_;
  drawCalls_ = 0;
  if (!Ok()) return;
  const Vec2 screen = world.window().Size();
  width_ = static_cast<int>(screen.x);
  height_ = static_cast<int>(screen.y);
  if (width_ <= 0 || height_ <= 0) return;

  glViewport(0, 0, width_, height_);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const Environment env = Environment::Of(world);
  const Camera* camera = Camera::Main(world);
  Mat4 viewProj(1);
  if (camera) viewProj = camera->ProjectionMatrix(screen) * camera->ViewMatrix();
  DrawSky(env, camera, viewProj);
  if (camera) DrawScene(env, *camera, viewProj);

  painter_.Clear();
  if (overlay_ && camera) PaintOverlay(world, *camera, viewProj, screen);
  PaintUi(world);
  DrawPainter(screen);
  glBindVertexArray(0);
}

void GlRenderer::DrawSky(const Environment& env, const Camera* camera, const Mat4& viewProj) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  gpu_->sky.Use();
  glUniformMatrix4fv(gpu_->sky.Uniform("uInverseViewProj"), 1, GL_FALSE,
                     glm::value_ptr(glm::inverse(viewProj)));
  glUniform1f(gpu_->sky.Uniform("uHasCamera"), camera ? 1.0f : 0.0f);
  SetColor3(gpu_->sky.Uniform("uTop"), env.skyTop);
  SetColor3(gpu_->sky.Uniform("uHorizon"), env.skyHorizon);
  SetColor3(gpu_->sky.Uniform("uBelow"), env.fog ? env.fogColor : env.skyHorizon);
  glBindVertexArray(gpu_->skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
}

void GlRenderer::DrawScene(const Environment& env, const Camera& camera, const Mat4& viewProj) {
  const Transform& eye = camera.transform();
  list_.Collect(camera.world(), eye.Position(), eye.Forward());
  if (list_.Batches().empty()) return;

  const auto bytes = static_cast<GLsizeiptr>(list_.Instances().size() * sizeof(DrawInstance));
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->instances);
  if (bytes > gpu_->instanceCapacity) {
    gpu_->instanceCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, gpu_->instanceCapacity, nullptr, GL_STREAM_DRAW);
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list_.Instances().data());
  // Every ribbon of the frame in one upload; each ribbon batch draws its run of it.
  const auto ribbonBytes = static_cast<GLsizeiptr>(list_.RibbonVertices().size() * sizeof(RibbonVertex));
  if (ribbonBytes > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->ribbonVbo);
    if (ribbonBytes > gpu_->ribbonCapacity) {
      gpu_->ribbonCapacity = ribbonBytes * 2;
      glBufferData(GL_ARRAY_BUFFER, gpu_->ribbonCapacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, ribbonBytes, list_.RibbonVertices().data());
    GlProgram& r = gpu_->ribbon;
    r.Use();
    glUniformMatrix4fv(r.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    SetVec3(r.Uniform("uEye"), eye.Position());
    SetColor3(r.Uniform("uFogColor"), env.fogColor);
    glUniform3f(r.Uniform("uFog"), env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
  }

  GlProgram& p = gpu_->scene;
  p.Use();
  glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  SetVec3(p.Uniform("uEye"), eye.Position());
  SetVec3(p.Uniform("uSunDirection"), env.sunDirection);
  SetVec3(p.Uniform("uSunColor"), env.sunColor);
  SetColor3(p.Uniform("uAmbient"), env.ambient);
  SetColor3(p.Uniform("uFogColor"), env.fogColor);
  glUniform3f(p.Uniform("uFog"), env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Faces are wound so that cross(b - a, c - a) points outwards; in the left-handed view that reads as
  // clockwise on screen.
  glFrontFace(GL_CW);
  bool blending = false;
  bool ribbons = false;  // the ribbon program and state are in use
  for (const Batch& b : list_.Batches()) {
    if (b.key.transparent && !blending) {
      blending = true;
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    if (b.key.ribbon) {
      if (!ribbons) {
        ribbons = true;
        // A ribbon turns to the camera along its length, so either winding may face it.
        glDisable(GL_CULL_FACE);
        gpu_->ribbon.Use();
        glBindVertexArray(gpu_->ribbonVao);
      }
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
      ++drawCalls_;
      continue;
    }
    if (ribbons) {
      ribbons = false;
      glEnable(GL_CULL_FACE);
      p.Use();
    }
    const GpuMesh* mesh = gpu_->Find(b.key.mesh);
    if (!mesh) {
      gpu_->Upload(*b.key.mesh);
      mesh = &gpu_->meshes.back();
    }
    glBindVertexArray(mesh->vao);
    gpu_->BindInstances(b.first);
    glDrawArraysInstanced(GL_TRIANGLES, 0, mesh->vertices, static_cast<GLsizei>(b.count));
    ++drawCalls_;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

void GlRenderer::PaintOverlay(World& world, const Camera& camera, const Mat4& viewProj, Vec2 screen) {
  world.CollectGizmos();
  const DebugDraw& dd = world.debugDraw();
  const float nearW = camera.nearClipPlane;
  auto toPixels = [&](Vec4 clip) { return (Vec2(clip) / clip.w * 0.5f + 0.5f) * screen; };
  // Clipped against the near plane in clip space, so lines that pass behind the camera do not flip.
  auto line = [&](Vec3 a, Vec3 b, Color color) {
    Vec4 ca = viewProj * Vec4(a, 1), cb = viewProj * Vec4(b, 1);
    if (ca.w < nearW && cb.w < nearW) return;
    if (ca.w < nearW) ca = glm::mix(ca, cb, (nearW - ca.w) / (cb.w - ca.w));
    if (cb.w < nearW) cb = glm::mix(cb, ca, (nearW - cb.w) / (ca.w - cb.w));
    painter_.Line(toPixels(ca), toPixels(cb), 2, color);
  };
  for (const DebugDraw::Line& l : dd.Lines()) line(l.from, l.to, l.color);
  const float pixelsPerUnit = screen.y / 2 / std::tan(camera.fieldOfView * kDegToRad / 2);
  for (const DebugDraw::Sphere& s : dd.Spheres()) {
    if (s.wire) {
      // Three great circles read as a sphere from any side.
      constexpr int kSegments = 24;
      for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < kSegments; ++i) {
          auto at = [&](int k) {
            const float angle = 2 * 3.14159265f * static_cast<float>(k) / kSegments;
            const float c = std::cos(angle) * s.radius, d = std::sin(angle) * s.radius;
            if (axis == 0) return s.center + Vec3(0, c, d);
            if (axis == 1) return s.center + Vec3(c, 0, d);
            return s.center + Vec3(c, d, 0);
          };
          line(at(i), at(i + 1), s.color);
        }
      }
      continue;
    }
    const Vec4 clip = viewProj * Vec4(s.center, 1);
    if (clip.w < nearW) continue;
    painter_.Disc(toPixels(clip), s.radius * pixelsPerUnit / clip.w, s.color);
  }
}

void GlRenderer::PaintUi(World& world) {
  CollectUiDrawList(world, ui_);
  const TextLayout layout(*font_);
  const Vec2 atlasSize(static_cast<float>(font_->AtlasWidth()), static_cast<float>(font_->AtlasHeight()));
  for (const UiDrawItem& item : ui_) {
    if (item.kind == UiDrawItem::Kind::Rectangle) {
      painter_.RoundedRect(item.box, item.color, item.cornerRadius);
    } else if (!item.text.empty()) {
      layout.Layout(item.text, item.fontSize, item.box, item.alignment, glyphs_);
      painter_.Glyphs(glyphs_, atlasSize, item.color);
    }
  }
}

void GlRenderer::DrawPainter(Vec2 screen) {
  const auto& vertices = painter_.Vertices();
  if (vertices.empty()) return;
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(PaintVertex));
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->paintVbo);
  if (bytes > gpu_->paintCapacity) {
    gpu_->paintCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, gpu_->paintCapacity, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  gpu_->paint.Use();
  glUniform2f(gpu_->paint.Uniform("uScreen"), screen.x, screen.y);
  glUniform1i(gpu_->paint.Uniform("uAtlas"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gpu_->atlas);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(gpu_->paintVao);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++drawCalls_;
  glDisable(GL_BLEND);
}

void GlRenderer::WaitIdle() const {
  if (Ok()) glFinish();
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!Ok() || width_ <= 0 || height_ <= 0) return false;
  width = width_;
  height = height_;
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
