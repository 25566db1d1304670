#include "scene/RenderObjectManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/FileReader.h"
#include "core/MemoryAccount.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "core/Tokenizer.h"
#include "platform/system/PathResolver.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/TextureAnimation.h"
#include "scene/AnimatedObject.h"
#include "scene/Animation.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/Light.h"
#include "scene/PartAnimation.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"
#include "scene/Sprite.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"

namespace
{

CPRenderObjectManager* g_renderObjectManager = nullptr;

const char* const kMeshFolder = "Data\\Meshes\\";

// The work of building one model besides the files it reads (a unit a
// byte): its parts, materials and transforms.
constexpr uint64_t kModelWork = 10000;

// Charges a new part (with that many mesh vertices and indices) to the
// account in force before it is made.
bool HoldPart(size_t vertices = 0, size_t indices = 0)
{
    return HoldBuiltMemory(CPGameObject::GetNodeHeldBytes() + CPRenderObject::HeldBytesOf(vertices, indices));
}

std::string Lower(std::string text)
{
    ToLowerCase(text);
    return text;
}

// The standard conversion of a part key's number: 0 when malformed.
int32_t ToInt(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

QUATERNION Conjugate(const QUATERNION& q) { return QUATERNION(-q.x, -q.y, -q.z, q.w); }

// The part box of a box shape (or of an animated node's box record): sizes
// a (x), b (z) and c (y), standing b / 2 above the offset, turned by the
// conjugate of the stored rotation.
CPBoundingBox ShapeBox(const MeshShape& shape)
{
    CPBoundingBox box(VECTOR3(), VECTOR3(shape.sizeA / 2, shape.sizeC / 2, shape.sizeB / 2));
    const QUATERNION turn = Conjugate(shape.rotation);
    MATRIX rotation, translation, local;
    MatrixRotationQuaternion(&rotation, &turn);
    MatrixTranslation(&translation, shape.offset.x, shape.offset.y, shape.offset.z + shape.sizeB / 2);
    MatrixMultiply(&local, &rotation, &translation);
    box.SetLocalMatrix(local);
    return box;
}

// Physics shapes into the object's physics data (when it has any) and part
// boxes for its box shapes; other shape types are skipped.
void AddShapes(CPGameObject* object, IPPhysicsData* physics, const std::vector<MeshShape>& shapes)
{
    for (const MeshShape& shape : shapes) {
        if (shape.type == kMeshShapeBox) {
            if (physics)
                physics->AddBoxShape(shape.offset + VECTOR3(0, 0, shape.sizeB / 2), shape.rotation, shape.sizeA,
                                     shape.sizeB, shape.sizeC, shape.mass);
            object->AddPartBox(ShapeBox(shape));
        } else if (shape.type == kMeshShapeCylinder && physics) {
            physics->AddCylinderShape(shape.offset, Conjugate(shape.rotation), shape.diameter, shape.sizeB,
                                      shape.mass);
        }
    }
}

// The vertices with the library's colour; bounds (when asked) over their
// positions, the zero box at the origin when there are none.
std::vector<CPVertex> Coloured(const std::vector<CPVertex>& vertices, GfxColor colour, CPBoundingBox* bounds)
{
    std::vector<CPVertex> out = vertices;
    VECTOR3 lo(5e6f, 5e6f, 5e6f), hi(-5e6f, -5e6f, -5e6f);
    for (CPVertex& v : out) {
        v.diffuse = colour;
        const VECTOR3 p(v.x, v.y, v.z);
        Vec3Minimize(&lo, &lo, &p);
        Vec3Maximize(&hi, &hi, &p);
    }
    if (out.empty())
        lo = hi = VECTOR3();
    if (bounds)
        *bounds = CPBoundingBox((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    return out;
}

// A sprite, light or particle system goes under the part it names, or is
// deleted with a line in the log when there is none.
void AttachOrDrop(CPGameObject* parent, CPGameObject* object, const char* what, const std::string& parentName)
{
    if (parent && parent->AddChild(object))
        return;
    GetMessageLog()->Print(0, "Models: the %s \"%s\" names no part \"%s\"; it is dropped\n", what,
                           object->GetName().c_str(), parentName.c_str());
    delete object;
}

RenderSection& SectionOf(std::map<std::string, RenderSection>& sections, const std::string& name)
{
    return sections[name];
}

} // namespace

CPRenderObjectManager::CPRenderObjectManager() { g_renderObjectManager = this; }

CPRenderObjectManager::~CPRenderObjectManager()
{
    // Trees scripts loaded and nothing else took: a tree another object
    // adopted is that object's to delete.
    for (int32_t serial : m_scriptTrees)
        if (CPGameObject* root = ObjectRegistry::FindAs<CPGameObject>(serial))
            if (!root->GetParent())
                delete root;
    if (g_renderObjectManager == this)
        g_renderObjectManager = nullptr;
}

void CPRenderObjectManager::AdoptScriptTree(CPGameObject* root)
{
    if (root)
        m_scriptTrees.push_back(root->GetSerial());
}

CPGameObject* CPRenderObjectManager::LoadRenderObject(const std::string& name, int32_t passKeyBase)
{
    return LoadTree(name, passKeyBase);
}

CPGameObject* CPRenderObjectManager::LoadRenderObject(const std::string& name, int32_t passKeyBase,
                                                      const Admission& admission)
{
    ++m_loads;
    const size_t models = CountModels(name, 0, false, admission.maxModels);
    CPGameObject* root = admission.admit && admission.admit(models) ? LoadTree(name, passKeyBase) : nullptr;
    if (--m_loads == 0)
        m_read.clear();
    return root;
}

size_t CPRenderObjectManager::CountModels(const std::string& name, size_t maxModels)
{
    ++m_loads;
    const size_t models = CountModels(name, 0, false, maxModels);
    if (--m_loads == 0)
        m_read.clear();
    return models;
}

CPGameObject* CPRenderObjectManager::LoadTree(const std::string& name, int32_t base)
{
    ++m_loads;
    m_load.shadowTextures = false;
    CPGameObject* root = Load(name, base, 0, false);
    m_load.shadowTextures = false;
    // A refused charge stopped the build: nothing of it is kept.
    if (root && IsMemoryChargeRefused()) {
        delete root;
        root = nullptr;
    }
    if (--m_loads == 0)
        m_read.clear();
    return root;
}

const RenderDescription* CPRenderObjectManager::OpenDescription(const std::string& name, int depth, bool standIn,
                                                                bool report, bool* useStandIn)
{
    *useStandIn = false;
    if (depth > kMaxNesting) {
        if (report)
            GetMessageLog()->Print(0, "Models: \"%s\" lies deeper than %d nested loads and is not loaded\n",
                                   name.c_str(), kMaxNesting);
        return nullptr;
    }
    const std::string key = Lower(name);
    if (m_loading.count(key)) {
        if (report)
            GetMessageLog()->Print(
                0, "Models: \"%s\" names itself among its own levels of detail; that entry is empty\n", name.c_str());
        return nullptr;
    }
    std::unique_ptr<ReadDescription>& read = m_read[key];
    if (!read) {
        read = std::make_unique<ReadDescription>();
        CPFileReader reader(kMeshFolder + name);
        if (SUCCEEDED(reader.Load())) {
            ChargeHostWork(uint64_t(reader.GetDataSize()));
            read->found = true;
            ParseRenderDescription(reader.GetData(), size_t(reader.GetDataSize()), name, &read->description);
        }
    }
    if (read->found)
        return &read->description;
    if (report)
        m_load.shadowTextures = false;
    if (standIn || key == kFallbackName) {
        if (report)
            GetMessageLog()->Print(0, "Models: \"%s%s\" is missing, and so is the stand-in \"%s\"; nothing is loaded\n",
                                   kMeshFolder, name.c_str(), kFallbackName);
        return nullptr;
    }
    if (report)
        GetMessageLog()->Print(0, "Models: \"%s%s\" is missing; \"%s\" stands in for it\n", kMeshFolder, name.c_str(),
                               kFallbackName);
    *useStandIn = true;
    return nullptr;
}

CPGameObject* CPRenderObjectManager::Load(const std::string& name, int32_t base, int depth, bool standIn)
{
    // Once a charge is refused the load is lost: nothing more is built.
    if (IsMemoryChargeRefused() || !ChargeHostWork(kModelWork))
        return nullptr;
    bool useStandIn = false;
    const RenderDescription* found = OpenDescription(name, depth, standIn, true, &useStandIn);
    if (useStandIn)
        return Load(kFallbackName, base, depth + 1, true);
    if (!found)
        return nullptr;
    // The description stays in m_read until the load ends.
    const RenderDescription& description = *found;
    if (!description.shadowTextures.empty()) {
        const std::vector<std::string> fields = SplitDescriptionFields(description.shadowTextures);
        m_load.shadowPrefix = fields.size() > 0 ? fields[0] : std::string();
        m_load.shadowSuffix = fields.size() > 1 ? fields[1] : std::string();
        m_load.shadowEffectSuffix = fields.size() > 2 ? fields[2] : std::string();
        m_load.shadowTextures = true;
    }
    const std::string key = Lower(name);
    m_loading.insert(key);
    SectionMap sections = description.sections;
    CPGameObject* root = Build(name, description, base, depth, sections);
    m_loading.erase(key);
    m_load.shadowTextures = false;
    return root;
}

size_t CPRenderObjectManager::CountModels(const std::string& name, int depth, bool standIn, size_t maxModels)
{
    bool useStandIn = false;
    const RenderDescription* found = OpenDescription(name, depth, standIn, false, &useStandIn);
    if (useStandIn)
        return CountModels(kFallbackName, depth + 1, true, maxModels);
    if (!found)
        return 0;
    size_t models = 1;
    // Only a mesh or an animated model loads its levels of detail, each
    // while its own name is being loaded, as Load does.
    if (FormOf(*found) != Form::Empty) {
        const std::string key = Lower(name);
        m_loading.insert(key);
        for (const LodLine& line : found->lods) {
            if (models > maxModels)
                break;
            if (line.model != "null")
                models += CountModels(line.model, depth + 1, false, maxModels - models);
        }
        m_loading.erase(key);
    }
    return models;
}

CPRenderObjectManager::Form CPRenderObjectManager::FormOf(const RenderDescription& description)
{
    const std::vector<std::string> model = SplitTokens(description.modelValue, ";");
    return !model.empty() && model[0] == "anim"    ? Form::Animated
           : description.modelValue == "empty" ? Form::Empty
                                               : Form::Mesh;
}

CPGameObject* CPRenderObjectManager::Build(const std::string& name, const RenderDescription& description, int32_t base,
                                           int depth, SectionMap& sections)
{
    const Form form = FormOf(description);
    CPGameObject* root = nullptr;
    switch (form) {
    case Form::Mesh:
        root = BuildMeshRoot(name, description.modelValue, base, sections);
        if (root) {
            for (const VECTOR3& point : description.lineKeyPoints)
                root->GetPointList().push_back(point);
            if (!description.lineColor.empty())
                root->SetColour(ParseLineColor(description.lineColor));
        }
        AddSprites(root, description, form, base, sections);
        AddLights(root, description);
        AddLevelsOfDetail(root, description, base, depth);
        AddParticleSystems(root, description);
        break;
    case Form::Animated:
        root = BuildAnimatedRoot(name, description.modelValue, base, sections);
        AddLevelsOfDetail(root, description, base, depth);
        AddSprites(root, description, form, base, sections);
        break;
    case Form::Empty:
        if (!HoldPart())
            break;
        root = new CPGameObject("empty");
        root->SetKind(kRenderNodeGroup);
        AddSprites(root, description, form, base, sections);
        break;
    }
    if (!root)
        return nullptr;

    if (!description.description.empty()) {
        root->SetDescriptionName(description.description);
        if (!root->LoadDescription())
            GetMessageLog()->Print(0, "Models: \"%s\": the description \"Data\\Descriptions\\%s\" could not be read\n",
                                   name.c_str(), description.description.c_str());
    }
    // The nodes attached after the root was placed get their world matrices.
    root->MarkDirty();
    root->UpdateTransform();
    return root;
}

CPGameObject* CPRenderObjectManager::BuildMeshRoot(const std::string& name, const std::string& file, int32_t base,
                                                   SectionMap& sections)
{
    m_load.meshName = Lower(file);
    if (file.empty()) {
        GetMessageLog()->Print(0, "Models: \"%s\" names no model on its first line\n", name.c_str());
        return nullptr;
    }
    CPFileReader reader(kMeshFolder + file);
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "Models: the mesh file \"%s%s\" of \"%s\" is missing\n", kMeshFolder, file.c_str(),
                               name.c_str());
        return nullptr;
    }
    ChargeHostWork(uint64_t(reader.GetDataSize()));
    MeshFile mesh;
    std::string error;
    const bool physics = IsPhysicsMeshName(file);
    if (!ReadMeshFile(reader, physics, &mesh, &error)) {
        GetMessageLog()->Print(0, "Models: the mesh file \"%s%s\" is broken (%s); \"%s\" is not loaded\n",
                               kMeshFolder, file.c_str(), error.c_str(), name.c_str());
        return nullptr;
    }
    auto build = [&](const MeshNode& node) {
        return physics ? BuildPhysicsNode(node, base, sections) : BuildPlainNode(node, base, sections);
    };
    CPGameObject* root = nullptr;
    if (mesh.roots.size() == 1) {
        root = build(mesh.roots[0]);
    } else if (HoldPart()) {
        root = new CPGameObject(name);
        root->SetKind(kRenderNodeGroup);
        for (const MeshNode& node : mesh.roots)
            root->AddChild(build(node));
    }
    if (!root)
        return nullptr;
    root->SetTextField2(name);
    // The named transform table was read with the file; nothing is taken
    // from it.
    root->UpdateTransform();
    return root;
}

CPGameObject* CPRenderObjectManager::BuildPlainNode(const MeshNode& node, int32_t base, SectionMap& sections)
{
    if (!HoldPart(node.vertices.size(), node.indices.size()))
        return nullptr;
    auto* object = new CPGameObject(node.name);
    object->SetKind(kRenderNodeMesh);
    auto* mesh = new CPRenderObject(object);
    object->SetRenderNode(mesh);
    mesh->SetMesh(Coloured(node.vertices, m_meshVertexColour, nullptr), node.indices);
    for (const MeshBox& box : node.boxes)
        object->AddPartBox(CPBoundingBox(box.centre, box.half));
    for (const MeshNode& child : node.children)
        object->AddChild(BuildPlainNode(child, base, sections));
    ParseObjectDescription(object, SectionOf(sections, object->GetName()), base);
    return object;
}

CPGameObject* CPRenderObjectManager::BuildPhysicsNode(const MeshNode& node, int32_t base, SectionMap& sections)
{
    if (!HoldPart(node.vertices.size(), node.indices.size()))
        return nullptr;
    auto* object = new CPGameObject(node.name);
    IPPhysicsData* physics = object->CreatePhysicsData();
    physics->SetBody(node.body.sizeA, node.body.sizeB, node.body.sizeC, node.body.mass);
    object->SetPosition(node.pose.position);
    object->SetOrientation(Conjugate(node.pose.rotation));
    object->SetKind(kRenderNodeMesh);
    auto* mesh = new CPRenderObject(object);
    object->SetRenderNode(mesh);
    CPBoundingBox bounds;
    mesh->SetMesh(Coloured(node.vertices, m_meshVertexColour, &bounds), node.indices);
    object->SetObjectBox(bounds);
    AddShapes(object, physics, node.shapes);
    for (const MeshNode& child : node.children)
        object->AddChild(BuildPhysicsNode(child, base, sections));
    ParseObjectDescription(object, SectionOf(sections, object->GetName()), base);
    return object;
}

CPGameObject* CPRenderObjectManager::BuildAnimatedRoot(const std::string& name, const std::string& model,
                                                       int32_t base, SectionMap& sections)
{
    if (!GetAnimationManager()) {
        GetMessageLog()->Print(0, "Models: \"%s\" is animated, but there is no animation manager\n", name.c_str());
        return nullptr;
    }
    const std::vector<std::string> entries = SplitTokens(model, ";");
    CPGameObject* root = nullptr;
    for (size_t i = 1; i < entries.size(); ++i) {
        const std::vector<std::string> entry = SplitTokens(entries[i], ",");
        const std::string animation = entry.size() > 0 ? entry[0] : std::string();
        const std::string file = entry.size() > 1 ? entry[1] : std::string();
        m_animationFile = file;
        CPFileReader reader(kMeshFolder + file);
        if (file.empty() || FAILED(reader.Load())) {
            GetMessageLog()->Print(0, "Models: the animated model file \"%s%s\" of \"%s\" is missing\n", kMeshFolder,
                                   file.c_str(), name.c_str());
            continue;
        }
        ChargeHostWork(uint64_t(reader.GetDataSize()));
        AnimatedNode record;
        std::string error;
        if (!ReadAnimatedModelFile(reader, &record, &error)) {
            GetMessageLog()->Print(0, "Models: the animated model file \"%s%s\" is broken (%s); it is skipped\n",
                                   kMeshFolder, file.c_str(), error.c_str());
            continue;
        }
        if (!root) {
            root = BuildAnimatedNode(record, animation, base, sections);
            if (!root)
                return nullptr;
            root->SetTextField2(name);
        } else {
            AddLaterAnimation(root, record, animation, file);
        }
        root->UpdateTransform();
    }
    if (!root)
        GetMessageLog()->Print(0, "Models: no animated model file of \"%s\" could be read\n", name.c_str());
    return root;
}

void CPRenderObjectManager::AddAnimation(CPGameObject* object, const AnimatedNode& node, const std::string& animation,
                                         const std::string& file)
{
    CPAnimationManager* manager = GetAnimationManager();
    auto* drawable = dynamic_cast<CPAnimatedObject*>(object->GetRenderNode());
    if (manager && drawable)
        drawable->AddAnimation(animation, manager->GetAnimation(object->GetName() + "&" + file, node.animation));
}

CPGameObject* CPRenderObjectManager::BuildAnimatedNode(const AnimatedNode& node, const std::string& animation,
                                                       int32_t base, SectionMap& sections)
{
    if (!HoldPart())
        return nullptr;
    auto* object = new CPGameObject(node.name);
    IPPhysicsData* physics = nullptr;
    if (node.body.mass > 0.0f) {
        physics = object->CreatePhysicsData();
        physics->SetBody(node.body.sizeA, node.body.sizeB, node.body.sizeC, node.body.mass);
    }
    object->SetKind(kRenderNodeAnimated);
    object->SetRenderNode(new CPAnimatedObject(object));
    AddAnimation(object, node, animation, m_animationFile);
    if (node.box.mass > 0.0f) {
        object->SetObjectBox(ShapeBox(node.box));
    } else if (auto* drawable = dynamic_cast<CPAnimatedObject*>(object->GetRenderNode())) {
        if (const CPAnimation* current = drawable->GetCurrentAnimation())
            object->SetObjectBox(current->GetBounds());
    }
    // Without a body the shapes have nothing to join; their part boxes
    // still make the node pickable.
    AddShapes(object, physics, node.shapes);
    for (const AnimatedNode& child : node.children)
        object->AddChild(BuildAnimatedNode(child, animation, base, sections));
    ParseObjectDescription(object, SectionOf(sections, object->GetName()), base);
    return object;
}

void CPRenderObjectManager::AddLaterAnimation(CPGameObject* object, const AnimatedNode& node,
                                              const std::string& animation, const std::string& file)
{
    AddAnimation(object, node, animation, file);
    for (const AnimatedNode& child : node.children) {
        CPGameObject* part = object->GetChildSlot(child.name);
        if (!part) {
            // The record of the unknown part was read whole with the file;
            // it is simply not used.
            GetMessageLog()->Print(0, "Models: \"%s%s\" names a part \"%s\" under \"%s\" that the first file lacks; it is "
                                      "skipped\n",
                                   kMeshFolder, file.c_str(), child.name.c_str(), object->GetName().c_str());
            continue;
        }
        AddLaterAnimation(part, child, animation, file);
    }
}

void CPRenderObjectManager::AddSprites(CPGameObject* root, const RenderDescription& description, Form form,
                                       int32_t base, SectionMap& sections)
{
    if (!root)
        return;
    for (const SpriteLine& line : description.sprites) {
        if (!HoldPart())
            return;
        auto* object = new CPGameObject(line.name);
        object->SetKind(kRenderNodeSprite);
        auto* sprite = new CPSprite(line.halfSize);
        sprite->SetOwner(object);
        object->SetRenderNode(sprite);
        object->SetShadowCaster(0);
        if (form != Form::Empty)
            object->SetStatic(0);
        if (form != Form::Mesh) {
            const float h = line.halfSize;
            object->SetObjectBox(CPBoundingBox(VECTOR3(), VECTOR3(h, h, h)));
        }
        if (form != Form::Animated && line.hasDirection)
            sprite->SetDirection(line.direction, line.fadeAngle);
        object->SetPosition(line.position);
        ParseObjectDescription(object, SectionOf(sections, object->GetName()), base);

        CPGameObject* parent = root;
        if (!line.parent.empty()) {
            if (form == Form::Animated)
                parent = line.parent == root->GetName() ? root : root->FindChild(line.parent);
            else if (CPGameObject* found = root->FindChild(line.parent))
                parent = found;
        }
        AttachOrDrop(parent, object, "sprite", line.parent);
    }
}

void CPRenderObjectManager::AddLights(CPGameObject* root, const RenderDescription& description)
{
    if (!root)
        return;
    for (const LightLine& line : description.lights) {
        if (!HoldPart())
            return;
        auto* object = new CPGameObject(line.name);
        object->SetKind(kRenderNodeLight);
        auto* light = new CPLight();
        light->SetOwner(object);
        object->SetLight(light);
        object->SetShadowCaster(0);
        GfxLight& record = light->GetLight();
        record.Type = GFXLIGHT_POINT;
        record.Diffuse = record.Specular = record.Ambient = COLORVALUE(line.red, line.green, line.blue, 0.0f);
        record.Range = line.range;
        record.Attenuation0 = 0.0f;
        record.Attenuation1 = line.attenuation;
        record.Attenuation2 = 0.0f;
        object->SetObjectBox(CPBoundingBox(VECTOR3(), VECTOR3(line.range, line.range, line.range)));
        object->SetPosition(line.position);
        CPGameObject* parent = line.parent == root->GetName() ? root : root->FindChild(line.parent);
        AttachOrDrop(parent, object, "light", line.parent);
    }
}

void CPRenderObjectManager::AddParticleSystems(CPGameObject* root, const RenderDescription& description)
{
    if (!root)
        return;
    for (const ParticleSystemLine& line : description.particleSystems) {
        if (weather == 0 && (line.name == "snow" || line.name == "snow2" || line.name == "snow3"))
            continue;
        if (!HoldPart())
            return;
        // The line's names are emitter descriptions of the particles manager.
        auto* object = new CPGameObject(line.name);
        object->SetKind(kRenderNodeParticles);
        object->SetParticleSystem(CPParticlesManager::CreateParticleSystem(object, line.descriptions, line.interval));
        object->SetShadowCaster(0);
        object->SetObjectBox(CPBoundingBox(VECTOR3(), VECTOR3(0.5f, 0.5f, 0.5f)));
        object->SetPosition(line.position);
        CPGameObject* parent = line.parent == root->GetName() ? root : root->GetChildSlot(line.parent);
        AttachOrDrop(parent, object, "particle system", line.parent);
    }
}

void CPRenderObjectManager::AddLevelsOfDetail(CPGameObject* root, const RenderDescription& description, int32_t base,
                                              int depth)
{
    if (!root)
        return;
    root->AddLinkedObject(root, 0);
    for (const LodLine& line : description.lods) {
        CPGameObject* object = nullptr;
        if (line.model != "null") {
            // A nested load keeps its own shadow textures and mesh name.
            const LoadState outer = m_load;
            m_load = LoadState();
            object = Load(line.model, base, depth + 1, false);
            m_load = outer;
        }
        root->AddLinkedObject(object, line.distance);
    }
}

void CPRenderObjectManager::ParseObjectDescription(CPGameObject* node, const RenderSection& section,
                                                   int32_t passKeyBase)
{
    if (!node)
        return;
    auto value = [&](const char* key) {
        auto it = section.find(key);
        return it == section.end() ? std::string() : it->second;
    };
    auto has = [&](const char* key) { return section.count(key) != 0; };

    // 1-2. Effect and textures, with the shadow texture of this part when
    // the description names a set and both of its files lie on disk.
    std::string effect = value("effectfile");
    std::vector<std::string> textures{value("texturefile1")};
    for (const char* key : {"texturefile2", "texturefile3", "texturefile4"})
        if (has(key))
            textures.push_back(value(key));
    if (m_load.shadowTextures && effect.size() >= 3) {
        const std::string texture = m_load.shadowPrefix + "\\" + node->GetName() + m_load.shadowSuffix;
        const std::string shadowEffect = effect.substr(0, effect.size() - 3) + m_load.shadowEffectSuffix;
        if (IsRegularFile("Data\\Textures\\" + texture) && IsRegularFile("Data\\Effects\\" + shadowEffect)) {
            textures.push_back(texture);
            effect = shadowEffect;
        }
    }

    // 3-5. The materials. A node that holds no geometry (a model's root or a
    // grouping node) and whose description names no effect or texture never
    // draws, so it asks for no material: asking with no effect would only
    // fetch the stand-ins and report them missing.
    IPRenderNode* drawable = node->GetRenderNode();
    const bool drawsNothing = !has("effectfile") && !has("texturefile1") &&
                              (!drawable || drawable->GetVertexCount() == 0);
    CPMaterialManager* materials = GetMaterialManager();
    const int64_t passKey = int64_t(ToInt(value("type"))) + passKeyBase;
    CPSmartPtr<CPMaterial> material;
    if (materials && !drawsNothing)
        material = materials->GetMaterial(int32_t(std::clamp<int64_t>(passKey, INT32_MIN, INT32_MAX)), effect,
                                          textures);
    if (node->IsShadowCaster()) {
        CPSmartPtr<CPMaterial> shadow;
        if (effect == "holey.fx") {
            if (materials)
                shadow = materials->GetMaterial(16, "holey_shadow.fx", textures);
        } else if (CPRender* render = GetRender()) {
            shadow = render->GetShadowMaterial();
        }
        node->SetMaterial(shadow);
    }
    auto* mesh = node->GetKind() == kRenderNodeMesh ? dynamic_cast<CPRenderObject*>(drawable) : nullptr;
    auto* animated = node->GetKind() == kRenderNodeAnimated ? dynamic_cast<CPAnimatedObject*>(drawable) : nullptr;
    auto* sprite = node->GetKind() == kRenderNodeSprite ? dynamic_cast<CPSprite*>(drawable) : nullptr;
    if (mesh)
        mesh->SetMaterial(material);
    if (animated)
        animated->SetMaterial(material);
    if (sprite)
        sprite->SetMaterial(material);

    // 6. Flags and texts.
    if (has("visible"))
        node->SetVisible(ToInt(value("visible")) != 0);
    if (has("shadow"))
        node->SetShadowCaster(ToInt(value("shadow")) != 0);
    if (has("param"))
        node->SetTextField(value("param"));
    if (has("collision"))
        node->SetPickable(ToInt(value("collision")) != 0);
    if (has("flametype"))
        node->SetFlameType(ToInt(value("flametype")));

    // 7. The fire material, when the first texture has a fire version.
    const std::string first = value("texturefile1");
    const std::string fire = first.substr(0, first.find('.')) + "_fire.tga";
    if (materials && IsRegularFile("Data\\Textures\\" + fire))
        node->SetNodeMaterial(materials->GetMaterial(20, "holey.fx", {fire}));

    // 8. The script.
    if (has("script"))
        if (CPScriptManager* scripts = GetScriptManager())
            node->SetScript(scripts->FindScript(value("script")).Get());

    // 9-10. Static named buffers, or texture animations written every frame.
    if (!has("vertexeffect")) {
        if (mesh && !mesh->HasOwnBuffers()) {
            mesh->SetBufferName(m_load.meshName + node->GetName());
            mesh->SetOwnBuffers(true);
        }
    } else {
        for (const std::string& entry : SplitTokens(value("vertexeffect"), ";")) {
            const std::vector<std::string> parts = SplitTokens(entry, " ");
            const std::vector<std::string> parameters = SplitTokens(parts.size() > 1 ? parts[1] : std::string(), ",");
            CPTextureAnimation* modifier = CreateTextureAnimation(parts.empty() ? std::string() : parts[0], parameters);
            if (!modifier)
                continue;
            if (mesh) {
                mesh->AddModifier(modifier);
                node->SetStatic(0);
            } else if (animated) {
                animated->AddModifier(modifier);
                node->SetStatic(0);
            } else if (sprite) {
                sprite->AddModifier(modifier);
            } else {
                delete modifier;
            }
        }
    }

    // 11. Part animations for this node and its subtree.
    if (has("animation")) {
        std::vector<CPSmartPtr<CPGameObject>> nodes;
        node->Collect(nodes);
        for (const std::string& entry : SplitTokens(value("animation"), ";")) {
            const std::vector<std::string> fields = SplitTokens(entry, ",");
            if (fields.size() < 2)
                continue;
            std::map<std::string, PartAnimationTrack> tracks;
            if (!LoadAnimations(fields[1], tracks))
                continue;
            for (auto& part : nodes) {
                auto it = tracks.find(part->GetName());
                if (it == tracks.end())
                    continue;
                if (!HoldBuiltMemory(CPPartAnimation::HeldBytesOf(it->second.keys.size())))
                    return;
                std::vector<MATRIX> matrices;
                std::vector<float> durations;
                for (const PartAnimationKey& key : it->second.keys) {
                    matrices.push_back(key.matrix);
                    durations.push_back(key.duration);
                }
                auto* animation = new CPPartAnimation();
                animation->SetKeys(matrices, durations);
                animation->SetTarget(part.Get());
                part->AddAnimation(fields[0], animation);
            }
        }
    }
}

bool CPRenderObjectManager::LoadAnimations(const std::string& file, std::map<std::string, PartAnimationTrack>& tracks)
{
    const std::string path = "Data\\Animations\\" + file;
    CPFileReader reader(path);
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "Models: the part-animation file \"%s\" is missing\n", path.c_str());
        return false;
    }
    ChargeHostWork(uint64_t(reader.GetDataSize()));
    PartAnimationFile parsed;
    std::string error;
    if (!ReadPartAnimationFile(reader, &parsed, &error)) {
        GetMessageLog()->Print(0, "Models: the part-animation file \"%s\" is broken (%s); it adds nothing\n",
                               path.c_str(), error.c_str());
        return false;
    }
    for (PartAnimationTrack& track : parsed.tracks)
        tracks[track.node] = std::move(track);
    return true;
}

CPRenderObjectManager* GetRenderObjectManager() { return g_renderObjectManager; }
