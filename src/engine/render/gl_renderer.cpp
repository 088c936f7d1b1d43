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

// Locations 0 and 1 advance per vertex, 2 to 11 per instance; they must match Upload and
// BindInstances. The normal columns are already the inverse transpose, so normals stay
// perpendicular to the surface under uneven scaling. The surface values are flat because they are
// the same across an instance.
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

// Diffuse light plus a half-vector highlight, which is dropped on faces turned away from the sun.
// The shininess is kept at 1 or more, so pow never sees a zero exponent. Fog grows linearly with
// the distance to the eye: with start 50 and end 150, a point 100 away is mixed half into the fog
// colour. The 0.0001 avoids a division by zero when start and end are equal.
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

// The fog formula repeats the scene shader's; change both together, or ribbons will fade
// differently from the objects around them.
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

// Unprojects the pixel on the near and far planes to get its view ray, and colours by the ray's y.
// Upwards the top colour is reached at 0.6: a height of 0.3 gives pow(0.5, 0.7), about 0.62 of the
// way. Downwards the change is faster, complete at about -0.17. Without a camera the height comes
// from the screen alone, 0.3 at the middle and 0.6 at the top edge.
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

// Positions are in pixels with y upwards from the bottom edge: on a screen 1920 wide, x = 960
// lands on 0 in clip space. Shape and colour are flat, so a triangle takes them from its last
// vertex.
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

// vShape.w picks the mode: 0 a rounded box, 1 a glyph from the atlas, 2 or more plain colour. For
// a box, vUv is the offset from its centre, vShape.xy the half size and z the corner radius. With
// half size 50 x 20 and radius 5, the point (50, 0) gives q = (5, -15) and d = 5 + 0 - 5 = 0, so
// an edge pixel is covered by half.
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

// Instance attributes follow the mesh's position and normal, taking locations 2 to 11. GL 3.3 and
// ES 3.0 guarantee 16, so four remain.
constexpr GLuint kInstanceLocation = 2;
constexpr GLuint kInstanceAttributes = 10;  // four model columns, three normal columns, three colours

// Plain names without ownership, so that the vector may copy them when it grows; Gpu's destructor
// deletes the objects.
struct GpuMesh {
  const Mesh* mesh = nullptr;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLsizei vertices = 0;
};

void SetVec3(int location, Vec3 v) { glUniform3f(location, v.x, v.y, v.z); }
void SetColor3(int location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

// Uniform locations, looked up once when the programs are linked.
struct SceneUniforms {
  // GL ignores a uniform set at location -1. The ribbon program has no sun or ambient uniforms, so
  // those stay -1 in its copy.
  int viewProj = -1, eye = -1, sunDirection = -1, sunColor = -1, ambient = -1, fogColor = -1, fog = -1;
  void Find(const GlProgram& p) {
    viewProj = p.Uniform("uViewProj");
    eye = p.Uniform("uEye");
    sunDirection = p.Uniform("uSunDirection");
    sunColor = p.Uniform("uSunColor");
    ambient = p.Uniform("uAmbient");
    fogColor = p.Uniform("uFogColor");
    fog = p.Uniform("uFog");
  }
};
struct SkyUniforms {
  int inverseViewProj = -1, hasCamera = -1, top = -1, horizon = -1, below = -1;
  void Find(const GlProgram& p) {
    inverseViewProj = p.Uniform("uInverseViewProj");
    hasCamera = p.Uniform("uHasCamera");
    top = p.Uniform("uTop");
    horizon = p.Uniform("uHorizon");
    below = p.Uniform("uBelow");
  }
};
struct PaintUniforms {
  int screen = -1, atlas = -1;
  void Find(const GlProgram& p) {
    screen = p.Uniform("uScreen");
    atlas = p.Uniform("uAtlas");
  }
};

// Owns every GL object of the renderer and keeps GL types out of the header. The capacities are
// the allocated buffer sizes in bytes, which grow and never shrink.
struct GlRenderer::Gpu {
  GlProgram scene, sky, paint, ribbon;
  SceneUniforms sceneAt, ribbonAt;  // the ribbon program has the scene's names for what it shares
  SkyUniforms skyAt;
  PaintUniforms paintAt;
  std::vector<GpuMesh> meshes;
  GLuint instances = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint ribbonVao = 0, ribbonVbo = 0;
  GLsizeiptr ribbonCapacity = 0;
  GLuint skyVao = 0;
  GLuint paintVao = 0, paintVbo = 0;
  GLsizeiptr paintCapacity = 0;
  GLuint atlas = 0;

  // Needs the GL context to be current, as do the programs, which delete themselves after this
  // body. GL skips the name 0, so a renderer whose constructor stopped early can be destroyed the
  // same way.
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

  // Compares addresses, not contents. The result points into `meshes`, so an Upload may invalidate
  // it.
  const GpuMesh* Find(const Mesh* mesh) const {
    for (const GpuMesh& m : meshes) {
      if (m.mesh == mesh) return &m;
    }
    return nullptr;
  }

  // Copies the mesh to the GPU and records its layout in a VAO of its own. The instance attributes
  // are only switched on here; their pointers are missing until BindInstances sets them, which
  // must happen before each draw.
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
    // The pointer call stores the buffer bound at this moment in the VAO, so the mesh's VBO has to
    // be bound before it.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          BufferOffset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          BufferOffset(offsetof(MeshVertex, normal)));
    for (GLuint i = 0; i < kInstanceAttributes; ++i) {
      glEnableVertexAttribArray(kInstanceLocation + i);
      // A divisor of 1 advances the attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(kInstanceLocation + i, 1);
    }
    // Unbound so that later attribute calls cannot alter this mesh's VAO by accident.
    glBindVertexArray(0);
    meshes.push_back(m);
  }

  // Points the instance attributes of a mesh's VAO at one batch's run of the instance buffer.
  void BindInstances(std::size_t first) const {
    // The mesh's VAO must be bound already, since the pointers are stored in it. Moving them is
    // how a batch starts at `first`: GL 3.3 and ES 3.0 have no draw call with a base instance.
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // A DrawInstance is ten vectors of four floats, 160 bytes. For first = 3 the base is 480, and
    // the third model column, 32 bytes in, is read from 512 and then every 160 bytes.
    const auto base = static_cast<std::uintptr_t>(first * sizeof(DrawInstance));
    for (GLuint column = 0; column < 4; ++column) {
      glVertexAttribPointer(kInstanceLocation + column, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                            BufferOffset(base + offsetof(DrawInstance, model) + column * sizeof(Vec4)));
    }
    for (GLuint column = 0; column < 3; ++column) {
      // Reads three floats of each padded column but steps by whole Vec4s; a step of three floats
      // would read the padding as data.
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

// Needs a current GL context. The steps run from programs to meshes, buffers, font and atlas, and
// the first failure leaves its reason in error_ and stops. frame_ is created last, so it exists
// only after complete success; Draw asks Ok() before using it.
GlRenderer::GlRenderer() : gpu_(std::make_unique<Gpu>()) {
  std::string error;
  if (!gpu_->scene.Build("scene", kSceneVertex, kSceneFragment, error) ||
      !gpu_->sky.Build("sky", kSkyVertex, kSkyFragment, error) ||
      !gpu_->paint.Build("2D", kPaintVertex, kPaintFragment, error) ||
      !gpu_->ribbon.Build("ribbon", kRibbonVertex, kRibbonFragment, error)) {
    error_ = error;
    return;
  }
  gpu_->sceneAt.Find(gpu_->scene);
  gpu_->ribbonAt.Find(gpu_->ribbon);
  gpu_->skyAt.Find(gpu_->sky);
  gpu_->paintAt.Find(gpu_->paint);
  // Uploads the built-in shapes up front, so that their first appearance costs nothing during a
  // frame.
  for (int s = 0; s < kMeshShapeCount; ++s) gpu_->Upload(Mesh::Builtin(static_cast<MeshShape>(s)));
  glGenBuffers(1, &gpu_->instances);
  // Stays without attributes: the sky's vertices come from gl_VertexID, but a core profile still
  // refuses to draw without a VAO bound.
  glGenVertexArrays(1, &gpu_->skyVao);

  glGenVertexArrays(1, &gpu_->ribbonVao);
  glGenBuffers(1, &gpu_->ribbonVbo);
  // Ribbons and the 2D pass each use one buffer from its start, so their layouts are set once
  // here. Reallocating the storage later keeps the buffer name, and with it these pointers.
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
  // Locations and sizes must match the inputs of kPaintVertex.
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
  // Atlas rows are one byte per pixel without padding; GL's default expects each row to start on a
  // multiple of four bytes, which would skew widths that are not.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One channel is enough, because the paint shader reads coverage from red and takes the colour
  // from the vertices.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_->AtlasWidth(), font_->AtlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font_->AtlasPixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  frame_ = std::make_unique<FrameBuilder>(*font_);
}

GlRenderer::~GlRenderer() = default;

// Builds the frame on the CPU first, then draws sky, scene and 2D in that order, each over the
// last. The frame is counted even when nothing can be drawn, while the draw call count restarts at
// 0.
void GlRenderer::Draw(World& world) {
  ++frames_;
  drawCalls_ = 0;
  if (!Ok()) return;
  const Vec2 screen = world.window().Size();
  width_ = static_cast<int>(screen.x);
  height_ = static_cast<int>(screen.y);
  // An empty window has nothing to show, and its zero height would reach divisions in the frame's
  // matrices and overlay.
  if (width_ <= 0 || height_ <= 0) return;

  frame_->Build(world, screen, overlay_);

  glViewport(0, 0, width_, height_);
  // glClear obeys the depth mask, so with writes off the old depth would survive the clear.
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawSky();
  if (frame_->MainCamera()) DrawScene();
  DrawPainter(screen);
  glBindVertexArray(0);
}

void GlRenderer::DrawSky() {
  const Environment& env = frame_->Surroundings();
  const SkyUniforms& at = gpu_->skyAt;
  // The sky fills the screen without touching depth, since GL writes no depth while the test is
  // disabled. Everything in the scene can therefore cover it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  gpu_->sky.Use();
  // Without a camera this is the identity, and uHasCamera keeps the shader from using it.
  glUniformMatrix4fv(at.inverseViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(frame_->ViewProjection())));
  glUniform1f(at.hasCamera, frame_->MainCamera() ? 1.0f : 0.0f);
  SetColor3(at.top, env.skyTop);
  SetColor3(at.horizon, env.skyHorizon);
  // With fog on, the part below the horizon takes the fog colour, so distant fogged ground blends
  // into it.
  SetColor3(at.below, env.fog ? env.fogColor : env.skyHorizon);
  glBindVertexArray(gpu_->skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
}

// Uploads all instances and ribbon triangles once, sets the uniforms of both programs, then walks
// the batches in the draw list's order. That order matters: opaque batches come first and fill the
// depth buffer, which the blended ones are then tested against.
void GlRenderer::DrawScene() {
  const DrawList& list = frame_->Scene();
  if (list.Batches().empty()) return;
  const Environment& env = frame_->Surroundings();
  const Mat4& viewProj = frame_->ViewProjection();
  const Vec3 eye = frame_->MainCamera()->transform().Position();

  const auto bytes = static_cast<GLsizeiptr>(list.Instances().size() * sizeof(DrawInstance));
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->instances);
  // Growing to twice the need avoids reallocating for each small increase: 100 instances are 16000
  // bytes and reserve 32000, which lasts until there are more than 200.
  if (bytes > gpu_->instanceCapacity) {
    gpu_->instanceCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, gpu_->instanceCapacity, nullptr, GL_STREAM_DRAW);
  }
  // The size can be 0 when the frame holds nothing but ribbons.
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list.Instances().data());
  // Every ribbon of the frame in one upload; each ribbon batch draws its run of it.
  const auto ribbonBytes = static_cast<GLsizeiptr>(list.RibbonVertices().size() * sizeof(RibbonVertex));
  if (ribbonBytes > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->ribbonVbo);
    if (ribbonBytes > gpu_->ribbonCapacity) {
      gpu_->ribbonCapacity = ribbonBytes * 2;
      glBufferData(GL_ARRAY_BUFFER, gpu_->ribbonCapacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, ribbonBytes, list.RibbonVertices().data());
    const SceneUniforms& at = gpu_->ribbonAt;
    // Uniforms belong to their program and keep their values, so setting them once here lets the
    // batch loop switch programs without sending them again.
    gpu_->ribbon.Use();
    glUniformMatrix4fv(at.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    SetVec3(at.eye, eye);
    SetColor3(at.fogColor, env.fogColor);
    glUniform3f(at.fog, env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
  }

  GlProgram& p = gpu_->scene;
  const SceneUniforms& at = gpu_->sceneAt;
  // Comes after the ribbon setup because glUniform writes to the program in use. The batch loop
  // relies on starting with this one bound.
  p.Use();
  glUniformMatrix4fv(at.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  SetVec3(at.eye, eye);
  SetVec3(at.sunDirection, env.sunDirection);
  SetVec3(at.sunColor, env.sunColor);
  SetColor3(at.ambient, env.ambient);
  SetColor3(at.fogColor, env.fogColor);
  glUniform3f(at.fog, env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Faces are wound so that cross(b - a, c - a) points outwards; in the left-handed view that reads as
  // clockwise on screen.
  glFrontFace(GL_CW);
  bool blending = false;
  bool ribbons = false;  // the ribbon program and state are in use
  for (const Batch& b : list.Batches()) {
    // Blended batches follow all opaque ones, so this switch happens at most once and need not be
    // undone inside the loop.
    if (b.key.transparent && !blending) {
      blending = true;
      glEnable(GL_BLEND);
      // Alpha gets its own factors so that the target stays opaque: a source alpha of 0.25 over 1
      // gives 0.25 + 1 * 0.75 = 1, where the colour factors would give 0.8125.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Blended surfaces are still hidden by nearer opaque ones but do not write depth, so they
      // cannot cut each other out where they overlap.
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
      // For a ribbon batch, first and count are vertices of the shared ribbon buffer, not
      // instances.
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
      ++drawCalls_;
      continue;
    }
    // Back from ribbons to a mesh: culling and the scene program return, while the VAO is bound
    // per batch below.
    if (ribbons) {
      ribbons = false;
      glEnable(GL_CULL_FACE);
      p.Use();
    }
    const GpuMesh* mesh = gpu_->Find(b.key.mesh);
    // A mesh that is not built in reaches the GPU at its first draw. Upload adds at the end, so
    // back() is the new entry, and it leaves no VAO bound, so the bind has to follow.
    if (!mesh) {
      gpu_->Upload(*b.key.mesh);
      mesh = &gpu_->meshes.back();
    }
    glBindVertexArray(mesh->vao);
    gpu_->BindInstances(b.first);
    glDrawArraysInstanced(GL_TRIANGLES, 0, mesh->vertices, static_cast<GLsizei>(b.count));
    ++drawCalls_;
  }
  // Leaves the state the 2D pass expects: no culling and no depth test. Depth writes return for
  // the next clear.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

// Draws the overlay and the user interface in one call. Triangles are blended in the order they
// were painted, so later ones cover earlier ones and no sorting or depth is needed.
void GlRenderer::DrawPainter(Vec2 screen) {
  const auto& vertices = frame_->Painter().Vertices();
  if (vertices.empty()) return;
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(PaintVertex));
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->paintVbo);
  if (bytes > gpu_->paintCapacity) {
    gpu_->paintCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, gpu_->paintCapacity, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  gpu_->paint.Use();
  glUniform2f(gpu_->paintAt.screen, screen.x, screen.y);
  // The sampler holds a texture unit number, not a texture name; unit 0 is the one the atlas is
  // bound to just below.
  glUniform1i(gpu_->paintAt.atlas, 0);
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
  // Blocks until the GPU has completed all commands issued so far.
  if (Ok()) glFinish();
}

// Copies the image at the size of the last Draw, so it fails before the first one or after a Draw
// with an empty window. Rows come bottom first, as GL stores them.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!Ok() || width_ <= 0 || height_ <= 0) return false;
  width = width_;
  height = height_;
  // Four bytes per pixel: 1920 x 1080 takes 8294400 bytes. The factors are widened first so that
  // the product is not computed in int.
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Overwrites every fourth byte, the alpha, so the picture is fully opaque whatever the
  // framebuffer held.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
