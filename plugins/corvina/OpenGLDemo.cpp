#include "OpenGLDemo.h"

#include "CorvinaMeshes.h"

#include <cmath>

namespace corvina::OpenGLDemoClasses
{
using namespace juce::gl;

const char* const OpenGLDemo::vertexShaderSource =
    "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nattribute vec4 position;\nvoid main() {vec4 pos = "
    "projectionMatrix * viewMatrix * position;gl_Position = pos;}";
const char* const OpenGLDemo::fragmentShaderSource = "void main() {gl_FragColor = vec4( 0., 0., 0., 1.0);}";

namespace
{
    // Vertex layout on the card: position (3), normal (3), colour (4), texture coordinate (2).
    constexpr int floatsPerVertex = 12;
    constexpr GLfloat shapeColour[4]{0.1f, 0.1f, 0.1f, 1.0f};

    ObjMesh readModel (int modelIndex)
    {
        ObjMesh mesh;
        std::string error;
        const auto text = OpenGLDemo::modelText (modelIndex);
        // The shipped models are read by the tests too; a failure leaves the view empty.
        mesh.read (text.toStdString(), error);
        return mesh;
    }
} // namespace

// The shader's inputs; names that the linked program does not contain stay null and are skipped.
struct OpenGLDemo::Attributes
{
    explicit Attributes (juce::OpenGLShaderProgram& program)
        : position (find (program, "position")), normal (find (program, "normal")),
          sourceColour (find (program, "sourceColour")), textureCoordIn (find (program, "texureCoordIn"))
    {
    }

    void enable() const
    {
        using Attribute = juce::OpenGLShaderProgram::Attribute;
        constexpr auto stride = (GLsizei) (floatsPerVertex * sizeof (GLfloat));
        auto point = [] (const std::unique_ptr<Attribute>& attribute, GLint size, int offset)
        {
            if (attribute == nullptr)
                return;
            glVertexAttribPointer (attribute->attributeID, size, GL_FLOAT, GL_FALSE, stride,
                                   (GLvoid*) (offset * sizeof (GLfloat)));
            glEnableVertexAttribArray (attribute->attributeID);
        };
        point (position, 3, 0);
        point (normal, 3, 3);
        point (sourceColour, 4, 6);
        point (textureCoordIn, 2, 10);
    }

    void disable() const
    {
        for (auto* attribute : {position.get(), normal.get(), sourceColour.get(), textureCoordIn.get()})
            if (attribute != nullptr)
                glDisableVertexAttribArray (attribute->attributeID);
    }

    static std::unique_ptr<juce::OpenGLShaderProgram::Attribute> find (juce::OpenGLShaderProgram& program,
                                                                       const char* name)
    {
        if (glGetAttribLocation (program.getProgramID(), name) < 0)
            return nullptr;
        return std::make_unique<juce::OpenGLShaderProgram::Attribute> (program, name);
    }

    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> position, normal, sourceColour, textureCoordIn;
};

struct OpenGLDemo::Uniforms
{
    explicit Uniforms (juce::OpenGLShaderProgram& program)
        : projectionMatrix (find (program, "projectionMatrix")), viewMatrix (find (program, "viewMatrix")),
          demoTexture (find (program, "demoTexture")), lightPosition (find (program, "lightPosition")),
          bouncingNumber (find (program, "bouncingNumber"))
    {
    }

    static std::unique_ptr<juce::OpenGLShaderProgram::Uniform> find (juce::OpenGLShaderProgram& program,
                                                                     const char* name)
    {
        if (glGetUniformLocation (program.getProgramID(), name) < 0)
            return nullptr;
        return std::make_unique<juce::OpenGLShaderProgram::Uniform> (program, name);
    }

    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> projectionMatrix, viewMatrix, demoTexture, lightPosition,
        bouncingNumber;
};

//==============================================================================
OpenGLDemo::OpenGLDemo (TexturePlugAudioProcessor& owner, juce::Image backgroundBehindView)
    : processor (owner),
      background (std::move (backgroundBehindView)), models{readModel (genericHead), readModel (dummyHead)}
{
    setName ("openGLDemo");
    context.setRenderer (this);
    context.setContinuousRepainting (false);
    // Children of the view (the reset button) are painted over each frame.
    context.setComponentPaintingEnabled (true);
    context.attachTo (*this);
}

OpenGLDemo::~OpenGLDemo() { context.detach(); }

juce::String OpenGLDemo::modelText (int index)
{
    if (index == dummyHead)
        return juce::String::fromUTF8 (CorvinaMeshes::corvina_head_dummy_obj,
                                       CorvinaMeshes::corvina_head_dummy_objSize);
    return juce::String::fromUTF8 (CorvinaMeshes::corvina_head_generic_obj,
                                   CorvinaMeshes::corvina_head_generic_objSize);
}

//==============================================================================
void OpenGLDemo::setView (float yaw, float pitch, float roll) noexcept
{
    displayYaw.store (yaw, std::memory_order_relaxed);
    displayPitch.store (pitch, std::memory_order_relaxed);
    displayRoll.store (roll, std::memory_order_relaxed);
}

void OpenGLDemo::selectModel (int index) noexcept
{
    const int wanted = index == dummyHead ? dummyHead : genericHead;
    if (modelIndex.exchange (wanted, std::memory_order_relaxed) != wanted)
        modelPending.store (true, std::memory_order_release);
}

void OpenGLDemo::requestFrame() { context.triggerRepaint(); }

std::array<float, 16> OpenGLDemo::viewMatrix (float yaw, float pitch, float roll) noexcept
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    const float y = twoPi * yaw, p = twoPi * pitch, b = twoPi * roll;
    const float cY = std::cos (y), sY = std::sin (y), cP = std::cos (p), sP = std::sin (p), cB = std::cos (b),
                sB = std::sin (b);
    // Columns of R = Ry(yaw) Rx(pitch) Rz(roll), then the translation in the fourth column.
    return {cY * cB + sY * sP * sB,
            cP * sB,
            -sY * cB + cY * sP * sB,
            0.0f,
            -cY * sB + sY * sP * cB,
            cP * cB,
            sB * sY + cY * sP * cB,
            0.0f,
            sY * cP,
            -sP,
            cY * cP,
            0.0f,
            0.0f,
            0.0f,
            -10.0f,
            1.0f};
}

std::array<float, 16> OpenGLDemo::projectionMatrix (float aspect) noexcept
{
    // The frustum (-w, w, -h, h, near 4, far 10): the head's centre lies on the far plane, so
    // the half facing away from the viewer is clipped.
    const float w = 1.0f / (scale + 0.1f), h = w * aspect, nearPlane = 4.0f, farPlane = 10.0f;
    return {nearPlane / w,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            nearPlane / h,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            -(farPlane + nearPlane) / (farPlane - nearPlane),
            -1.0f,
            0.0f,
            0.0f,
            -2.0f * farPlane * nearPlane / (farPlane - nearPlane),
            0.0f};
}

float OpenGLDemo::draggedYaw (float startYaw, float dx, float width) noexcept
{
    if (!(width > 0.0f))
        return startYaw;
    float value = startYaw + 0.5f * dx / width;
    // A drag can leave the view and run past several widths; each wrap adds or takes a turn.
    while (value > 1.0f)
        value -= 1.0f;
    while (value < 0.0f)
        value += 1.0f;
    return value;
}

//==============================================================================
juce::AudioProcessorParameter* OpenGLDemo::parameter (int index) const
{
    const auto& parameters = processor.getParameters();
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
}

void OpenGLDemo::setParameter (int index, float value)
{
    if (auto* p = parameter (index))
        p->setValueNotifyingHost (value);
}

void OpenGLDemo::mouseDown (const juce::MouseEvent&)
{
    dragStartYaw = processor.getParameterValue (TexturePlugAudioProcessor::yaw);
    if (auto* p = parameter (TexturePlugAudioProcessor::yaw))
        p->beginChangeGesture();
}

void OpenGLDemo::mouseDrag (const juce::MouseEvent& event)
{
    setParameter (TexturePlugAudioProcessor::yaw,
                  draggedYaw (dragStartYaw, (float) event.getDistanceFromDragStartX(), (float) getWidth()));
}

void OpenGLDemo::mouseUp (const juce::MouseEvent&)
{
    if (auto* p = parameter (TexturePlugAudioProcessor::yaw))
        p->endChangeGesture();
}

void OpenGLDemo::mouseDoubleClick (const juce::MouseEvent&)
{
    // The second press already opened a gesture on "Yaw"; the other two get their own.
    setParameter (TexturePlugAudioProcessor::yaw, 0.5f);
    for (int index : {(int) TexturePlugAudioProcessor::pitch, (int) TexturePlugAudioProcessor::roll})
        if (auto* p = parameter (index))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (0.5f);
            p->endChangeGesture();
        }
}

//==============================================================================
void OpenGLDemo::newOpenGLContextCreated()
{
    // A new context starts from nothing: program, shape and texture are made again at its first
    // frame.
    releaseShape();
    releaseProgram();
    backgroundTexture.release();
    texturePending = true;
    programFailed = false;
    modelPending.store (true, std::memory_order_release);
    contextRunning.store (true, std::memory_order_release);
}

void OpenGLDemo::openGLContextClosing()
{
    contextRunning.store (false, std::memory_order_release);
    backgroundTexture.release();
    releaseShape();
    releaseProgram();
}

void OpenGLDemo::renderOpenGL()
{
    GLint viewport[4]{};
    glGetIntegerv (GL_VIEWPORT, viewport);
    drawFrame (viewport[2], viewport[3]);
}

bool OpenGLDemo::buildProgram()
{
    auto program = std::make_unique<juce::OpenGLShaderProgram> (context);
    if (!program->addVertexShader (juce::OpenGLHelpers::translateVertexShaderToV3 (vertexShaderSource)) ||
        !program->addFragmentShader (juce::OpenGLHelpers::translateFragmentShaderToV3 (fragmentShaderSource)) ||
        !program->link())
        return false;

    program->use();
    attributes = std::make_unique<Attributes> (*program);
    uniforms = std::make_unique<Uniforms> (*program);
    shader = std::move (program);
    modelPending.store (true, std::memory_order_release);
    return true;
}

void OpenGLDemo::releaseProgram()
{
    attributes.reset();
    uniforms.reset();
    shader.reset();
}

void OpenGLDemo::buildShape()
{
    releaseShape();
    const auto& model = models[modelIndex.load (std::memory_order_relaxed) == dummyHead ? 1 : 0];
    for (const auto& part : model.shapes)
    {
        std::vector<GLfloat> vertices;
        vertices.reserve (part.vertices.size() * floatsPerVertex);
        for (const auto& v : part.vertices)
        {
            vertices.insert (vertices.end(), v.position, v.position + 3);
            vertices.insert (vertices.end(), v.normal, v.normal + 3);
            vertices.insert (vertices.end(), shapeColour, shapeColour + 4);
            vertices.insert (vertices.end(), v.textureCoordinate, v.textureCoordinate + 2);
        }
        ShapeBuffers buffers;
        glGenBuffers (1, &buffers.vertexBuffer);
        glBindBuffer (GL_ARRAY_BUFFER, buffers.vertexBuffer);
        glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (GLfloat)), vertices.data(),
                      GL_STATIC_DRAW);
        glGenBuffers (1, &buffers.indexBuffer);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
        glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (part.indices.size() * sizeof (std::uint32_t)),
                      part.indices.data(), GL_STATIC_DRAW);
        buffers.indexCount = (GLsizei) part.indices.size();
        shape.push_back (buffers);
    }
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
}

void OpenGLDemo::releaseShape()
{
    for (auto& buffers : shape)
    {
        glDeleteBuffers (1, &buffers.vertexBuffer);
        glDeleteBuffers (1, &buffers.indexBuffer);
    }
    shape.clear();
}

void OpenGLDemo::drawFrame (int width, int height)
{
    const auto clear = juce::Colour (clearColour);
    glClearColor (clear.getFloatRed(), clear.getFloatGreen(), clear.getFloatBlue(), 1.0f);
    // Depth too: lines of this frame must not be hidden by the depth left by the last one.
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable (GL_DEPTH_TEST);
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);

    if (texturePending)
    {
        backgroundTexture.loadImage (background);
        texturePending = false;
    }
    if (backgroundTexture.getTextureID() != 0)
    {
        backgroundTexture.bind();
        context.copyTexture ({0, 0, width, height}, {0, 0, width, height}, width, height, false);
        backgroundTexture.unbind();
    }

    if (shader == nullptr && !programFailed)
    {
        if (!context.areShadersAvailable())
            shadersUnavailable.store (true, std::memory_order_release);
        else if (!buildProgram())
            programFailed = true;
    }
    if (shader == nullptr)
        return;

    glEnable (GL_DEPTH_TEST);
    glDepthFunc (GL_LESS);
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    shader->use();

    if (uniforms->projectionMatrix != nullptr)
        uniforms->projectionMatrix->setMatrix4 (
            projectionMatrix ((float) height / (float) juce::jmax (1, width)).data(), 1, GL_FALSE);
    if (uniforms->viewMatrix != nullptr)
        uniforms->viewMatrix->setMatrix4 (viewMatrix (displayYaw.load (std::memory_order_relaxed),
                                                      displayPitch.load (std::memory_order_relaxed),
                                                      displayRoll.load (std::memory_order_relaxed))
                                              .data(),
                                          1, GL_FALSE);
    if (uniforms->demoTexture != nullptr)
        uniforms->demoTexture->set ((GLint) 0);
    if (uniforms->lightPosition != nullptr)
        uniforms->lightPosition->set (-0.3f, 0.2f, 0.3f, 0.0f);

    glPolygonMode (GL_FRONT_AND_BACK, GL_LINE);
    if (modelPending.exchange (false, std::memory_order_acq_rel))
        buildShape();

    for (const auto& buffers : shape)
    {
        glBindBuffer (GL_ARRAY_BUFFER, buffers.vertexBuffer);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
        attributes->enable();
        glDrawElements (GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, nullptr);
        attributes->disable();
    }
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);

    // What the framework draws after this frame (the view's children) wants filled polygons.
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
    glDisable (GL_DEPTH_TEST);
    headFramesDrawn.fetch_add (1, std::memory_order_acq_rel);
}

juce::Image OpenGLDemo::captureFrame (float pixelScale)
{
    // A blocking call into a context that never started would wait for ever.
    if (!contextRunning.load (std::memory_order_acquire) || !isShowing())
        return {};

    const int width = juce::roundToInt ((float) getWidth() * pixelScale);
    const int height = juce::roundToInt ((float) getHeight() * pixelScale);
    if (width <= 0 || height <= 0)
        return {};

    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    bool drawn = false;
    context.executeOnGLThread (
        [&] (juce::OpenGLContext&)
        {
            juce::OpenGLFrameBuffer target;
            if (!target.initialise (context, width, height) || !target.makeCurrentRenderingTarget())
                return;
            glViewport (0, 0, width, height);
            drawFrame (width, height);
            std::vector<juce::PixelARGB> pixels ((size_t) (width * height));
            drawn = target.readPixels (pixels.data(), {0, 0, width, height});
            target.releaseAsRenderingTarget();
            if (!drawn)
                return;
            // OpenGL's rows run bottom-up.
            juce::Image::BitmapData data (frame, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                std::memcpy (data.getLinePointer (y), pixels.data() + (size_t) ((height - 1 - y) * width),
                             (size_t) width * sizeof (juce::PixelARGB));
        },
        true);
    return drawn ? frame : juce::Image();
}
} // namespace corvina::OpenGLDemoClasses
