#include "BareGL.h"

#include <epoxy/gl.h>

#include "platform/gfx/GLContext.h"

namespace
{
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 view, projection;
uniform vec3 toLight, lightDiffuse, ambient;
uniform vec2 fog;
out vec2 v_uv;
out vec3 v_colour;
out float v_fog;
void main()
{
    // Row-vector matrices stored as they are: m * v is v * M.
    vec4 eye = view * vec4(position, 1.0);
    vec4 clip = projection * eye;
    // The renderer's conventions: clip z 0..w to -w..w, rows top first.
    clip.z = 2.0 * clip.z - clip.w;
    clip.y = -clip.y;
    gl_Position = clip;
    vec3 n = mat3(view) * normal;
    v_colour = ambient + lightDiffuse * max(0.0, dot(n, toLight));
    v_fog = clamp((fog.y - eye.z) / (fog.y - fog.x), 0.0, 1.0);
    v_uv = uv;
}
)";
const char* kFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec3 v_colour;
in float v_fog;
uniform sampler2D tex0;
out vec4 colour;
void main()
{
    vec4 texel = texture(tex0, v_uv);
    colour = vec4(mix(vec3(0.0), texel.rgb * v_colour, v_fog), texel.a);
}
)";

GLuint Compile(GLenum stage, const char* source, std::string* error)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error)
            *error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}

BareGLProgram::BareGLProgram() = default;

BareGLProgram::~BareGLProgram()
{
    if (!m_context || !m_context->MakeCurrent())
        return;
    glDeleteTextures(1, &m_texture);
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ibo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteProgram(m_program);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteTextures(1, &m_colour);
    glDeleteRenderbuffers(1, &m_depth);
}

bool BareGLProgram::Create(int width, int height, std::string* error)
{
    m_context = GfxGLContext::CreateHeadless(error);
    if (!m_context || !m_context->MakeCurrent())
        return false;
    m_width = width;
    m_height = height;
    glGenTextures(1, &m_colour);
    glBindTexture(GL_TEXTURE_2D, m_colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (error)
            *error = "incomplete framebuffer";
        return false;
    }
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!vertex || !fragment)
        return false;
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glLinkProgram(m_program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        if (error)
            *error = "the program does not link";
        return false;
    }
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    glGenTextures(1, &m_texture);
    return true;
}

void BareGLProgram::Upload(const std::vector<CPVertex>& vertices, const std::vector<uint32_t>& indices,
                           const std::vector<uint32_t>& textureArgb, int textureSize)
{
    m_context->MakeCurrent();
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(CPVertex)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(CPVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    m_indexCount = int(indices.size());

    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureSize, textureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 textureArgb.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void BareGLProgram::Draw(const MATRIX& view, const MATRIX& projection, const BareLighting& lighting)
{
    m_context->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_width, m_height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(m_program);
    glUniformMatrix4fv(glGetUniformLocation(m_program, "view"), 1, GL_FALSE, &view.m[0][0]);
    glUniformMatrix4fv(glGetUniformLocation(m_program, "projection"), 1, GL_FALSE, &projection.m[0][0]);
    VECTOR3 toLight(-lighting.direction.x, -lighting.direction.y, -lighting.direction.z);
    Vec3Normalize(&toLight, &toLight);
    Vec3TransformNormal(&toLight, &toLight, &view);
    glUniform3f(glGetUniformLocation(m_program, "toLight"), toLight.x, toLight.y, toLight.z);
    glUniform3fv(glGetUniformLocation(m_program, "lightDiffuse"), 1, lighting.diffuse);
    glUniform3fv(glGetUniformLocation(m_program, "ambient"), 1, lighting.ambient);
    glUniform2f(glGetUniformLocation(m_program, "fog"), lighting.fogStart, lighting.fogEnd);
    glUniform1i(glGetUniformLocation(m_program, "tex0"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glBindVertexArray(m_vao);
    glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
    glFlush();
}

void BareGLProgram::Finish()
{
    m_context->MakeCurrent();
    glFinish();
}

double BareGLProgram::Coverage()
{
    m_context->MakeCurrent();
    std::vector<uint32_t> pixels(size_t(m_width) * size_t(m_height));
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    size_t lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xFFFFFFu) != 0;
    return double(lit) / double(pixels.size());
}
