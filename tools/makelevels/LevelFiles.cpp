#include "LevelFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/FileWriter.h"
#include "platform/gfx/image/TgaWriter.h"
#include "scene/MeshFileWriter.h"

namespace makelevels
{

namespace
{

// The ground reaches this far past the level's square, so the land does not
// end within sight of the road; it is cut into kTiles x kTiles tiles of
// kTileCells x kTileCells cells.
constexpr float kGroundMargin = 150.0f;
constexpr int kTiles = 4;
constexpr int kTileCells = 64;
constexpr int kBlockCells = 4; // a divisor of kTileCells
constexpr float kGrassTile = 8.0f;
// How far inside the kerbs' outer edge the corners of a ground cell left out
// under the road lie: room for the road's bends between them.
constexpr float kCoveredInside = 0.3f;
// The road's texture repeats every kRoadTile along it, the kerbs' every kKerbTile.
constexpr float kRoadTile = 12.0f;
constexpr float kKerbTile = 4.0f;
constexpr float kKerbLift = 0.02f;
constexpr float kStartLineLift = 0.03f;
constexpr float kRowStep = 2.0f;
// The collision mesh's columns, right edge to left edge.
constexpr float kCollisionColumns[] = {-16.0f, -12.5f, -9.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f, 9.0f, 12.5f, 16.0f};

CPVertex Vertex(const VECTOR3& p, const VECTOR3& n, float u, float v)
{
    CPVertex vertex;
    vertex.x = p.x, vertex.y = p.y, vertex.z = p.z;
    vertex.nx = n.x, vertex.ny = n.y, vertex.nz = n.z;
    vertex.diffuse = 0xFFFFFFFF;
    vertex.u0 = vertex.u1 = u;
    vertex.v0 = vertex.v1 = v;
    return vertex;
}

MeshBox Bounds(const std::vector<CPVertex>& vertices)
{
    VECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const CPVertex& v : vertices) {
        const VECTOR3 p(v.x, v.y, v.z);
        Vec3Minimize(&lo, &lo, &p);
        Vec3Maximize(&hi, &hi, &p);
    }
    return MeshBox{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// The up-facing normal of the road's surface at (s, d).
VECTOR3 SurfaceNormal(const Track& track, float s, float d)
{
    const float h = 0.5f;
    const TrackPoint at = track.At(s);
    const float alongSlope = (track.SurfaceHeight(s + h, d) - track.SurfaceHeight(s - h, d)) / (2.0f * h);
    VECTOR3 n = at.left * at.bank - at.forward * alongSlope + VECTOR3(0, 0, 1);
    Vec3Normalize(&n, &n);
    return n;
}

// A strip along the whole lap between two sideways offsets (from right to
// left), rows every kRowStep, its texture's u running 0..1 across and v
// along by the tile length. The last row joins the first.
void AddStrip(MeshNode& node, const Track& track, float dRight, float dLeft, float lift, float vTile,
              float (*height)(const Track&, float s, float d) = nullptr)
{
    const int rows = std::max(8, int(std::lround(track.GetLength() / kRowStep)));
    const float step = track.GetLength() / float(rows);
    const uint16_t base = uint16_t(node.vertices.size());
    for (int i = 0; i < rows; ++i) {
        const float s = float(i) * step;
        for (int k = 0; k < 2; ++k) {
            const float d = k == 0 ? dRight : dLeft;
            VECTOR3 p = track.Place(s, d);
            if (height)
                p.z = height(track, s, d);
            p.z += lift;
            node.vertices.push_back(Vertex(p, SurfaceNormal(track, s, d), float(1 - k), s / vTile));
        }
    }
    for (int i = 0; i < rows; ++i) {
        const uint16_t a = uint16_t(base + 2 * i), b = uint16_t(a + 1);
        const uint16_t c = uint16_t(base + 2 * ((i + 1) % rows)), e = uint16_t(c + 1);
        // Wound counter-clockwise seen from above (forward x left is up).
        node.indices.insert(node.indices.end(), {a, c, b, b, c, e});
    }
}

MeshNode GroundTile(const LevelDesign& design, const Track& track, int column, int row)
{
    const float extent = design.size * 0.5f + kGroundMargin;
    const float cell = 2.0f * extent / float(kTiles * kTileCells);
    MeshNode node;
    node.name = "ground_" + std::to_string(column) + "_" + std::to_string(row);
    const int n = kTileCells + 1;
    // Which vertices lie under the road and its kerbs, far enough inside
    // that a cell between four of them is covered whole.
    std::vector<bool> covered;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = -extent + cell * float(column * kTileCells + i);
            const float y = -extent + cell * float(row * kTileCells + j);
            const float z = track.GroundHeight(x, y);
            const float dx = track.GroundHeight(x + 1.0f, y) - track.GroundHeight(x - 1.0f, y);
            const float dy = track.GroundHeight(x, y + 1.0f) - track.GroundHeight(x, y - 1.0f);
            VECTOR3 normal(-dx * 0.5f, -dy * 0.5f, 1.0f);
            Vec3Normalize(&normal, &normal);
            node.vertices.push_back(Vertex(VECTOR3(x, y, z), normal, x / kGrassTile, y / kGrassTile));
            covered.push_back(track.Nearest(x, y, 2.0f * Track::kKerbHalf).distance <= Track::kKerbHalf - kCoveredInside);
        }
    // A cell the road covers is never seen (the ground lies below the road
    // there): it is left out, and so never drawn under the road. The
    // vertices all stay, so the tile's box is the same. The cells go in
    // square blocks, so that a run of the index list covers a compact patch
    // the renderer can leave out when it is out of view.
    for (int bj = 0; bj < kTileCells; bj += kBlockCells)
        for (int bi = 0; bi < kTileCells; bi += kBlockCells)
            for (int j = bj; j < bj + kBlockCells; ++j)
                for (int i = bi; i < bi + kBlockCells; ++i) {
                    const uint16_t a = uint16_t(j * n + i), b = uint16_t(a + 1), c = uint16_t(a + n),
                                   e = uint16_t(c + 1);
                    if (covered[a] && covered[b] && covered[c] && covered[e])
                        continue;
                    node.indices.insert(node.indices.end(), {a, b, c, b, e, c});
                }
    node.boxes = {Bounds(node.vertices)};
    return node;
}

float KerbHeight(const Track& track, float s, float d) { return track.SurfaceHeight(s, d); }

bool Save(CPFileWriter& out)
{
    if (FAILED(out.Save())) {
        std::fprintf(stderr, "makelevels: %s could not be written\n", out.GetPath().c_str());
        return false;
    }
    return true;
}

bool SaveText(const std::filesystem::path& path, const std::string& text)
{
    CPFileWriter out(path.string());
    out.Write(text.data(), int(text.size()));
    return Save(out);
}

bool SaveMesh(const std::filesystem::path& path, const MeshFile& file)
{
    CPFileWriter out(path.string());
    WriteMeshFile(out, file, false);
    return Save(out);
}

std::string Section(const std::string& name, const std::string& effect, const std::string& texture)
{
    return "[" + name + "]\neffectfile=" + effect + "\ntexturefile1=" + texture + "\n";
}

} // namespace

MeshFile LevelScene(const LevelDesign& design, const Track& track)
{
    MeshNode root;
    root.name = design.name;
    for (int row = 0; row < kTiles; ++row)
        for (int column = 0; column < kTiles; ++column)
            root.children.push_back(GroundTile(design, track, column, row));

    MeshNode road;
    road.name = "road";
    AddStrip(road, track, -Track::kRoadHalf, Track::kRoadHalf, 0.0f, kRoadTile);
    road.boxes = {Bounds(road.vertices)};
    MeshNode kerb;
    kerb.name = "kerb";
    AddStrip(kerb, track, -Track::kKerbHalf, -Track::kRoadHalf, kKerbLift, kKerbTile, KerbHeight);
    AddStrip(kerb, track, Track::kRoadHalf, Track::kKerbHalf, kKerbLift, kKerbTile, KerbHeight);
    kerb.boxes = {Bounds(kerb.vertices)};

    // The start line: a chequered band across the road at s = 0.
    MeshNode line;
    line.name = "startline";
    for (float s : {-1.0f, 1.0f})
        for (float d : {-Track::kRoadHalf, Track::kRoadHalf}) {
            VECTOR3 p = track.Place(s, d);
            p.z += kStartLineLift;
            line.vertices.push_back(Vertex(p, SurfaceNormal(track, s, d), (d + Track::kRoadHalf) / 2.0f, (s + 1.0f) * 0.5f));
        }
    // Corners: 0 (back, right), 1 (back, left), 2 (front, right), 3 (front, left).
    line.indices = {0, 2, 1, 1, 2, 3};
    line.boxes = {Bounds(line.vertices)};

    root.children.push_back(road);
    root.children.push_back(kerb);
    root.children.push_back(line);
    MeshFile file;
    file.roots = {root};
    return file;
}

MeshFile RoadCollision(const LevelDesign& design, const Track& track)
{
    MeshNode node;
    node.name = "road_phys" + std::to_string(design.number);
    const int rows = std::max(8, int(std::lround(track.GetLength() / kRowStep)));
    const float step = track.GetLength() / float(rows);
    const int columns = int(std::size(kCollisionColumns));
    for (int i = 0; i < rows; ++i) {
        const float s = float(i) * step;
        for (float d : kCollisionColumns) {
            VECTOR3 p = track.Place(s, d);
            // The road's own surface, and beyond the kerbs the land as drawn.
            if (std::fabs(d) > Track::kKerbHalf)
                p.z = track.GroundHeight(p.x, p.y);
            node.vertices.push_back(Vertex(p, SurfaceNormal(track, s, d), 0.0f, 0.0f));
        }
    }
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k + 1 < columns; ++k) {
            const uint16_t a = uint16_t(i * columns + k), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(((i + 1) % rows) * columns + k), e = uint16_t(c + 1);
            node.indices.insert(node.indices.end(), {a, c, b, b, c, e});
        }
    node.boxes = {Bounds(node.vertices)};
    MeshFile file;
    file.roots = {node};
    return file;
}

std::vector<uint32_t> MiniMap(const LevelDesign& design, const Track& track)
{
    std::vector<uint32_t> texels(size_t(kMiniMapSize) * kMiniMapSize);
    const float texel = design.size / float(kMiniMapSize);
    const VECTOR3 start = track.At(0.0f).position;
    for (int y = 0; y < kMiniMapSize; ++y)
        for (int x = 0; x < kMiniMapSize; ++x) {
            const float wx = -design.size * 0.5f + (float(x) + 0.5f) * texel;
            const float wy = -design.size * 0.5f + (float(y) + 0.5f) * texel;
            const float distance = track.Nearest(wx, wy, 24.0f).distance;
            uint32_t colour = 0x90203A24u; // the land, see-through
            if (distance <= Track::kKerbHalf + texel * 0.5f)
                colour = 0xFFD8D8D8u; // the road
            else if (distance <= Track::kKerbHalf + texel * 1.5f)
                colour = 0xFF404040u; // its edge
            if (std::hypot(wx - start.x, wy - start.y) < 2.0f * texel)
                colour = 0xFFE02020u; // the start
            texels[size_t(y) * kMiniMapSize + size_t(x)] = colour;
        }
    return texels;
}

LevelFile MakeLevelFile(const LevelDesign& design, const Track& track)
{
    LevelFile file;
    file.header = {design.size, design.size, 0.0f, 0.0f};
    file.lights = {LevelLight{}};
    file.objects = LevelObjects(design, track);
    file.splines = LevelSplines(track);
    return file;
}

bool WriteLevel(const std::filesystem::path& game, const LevelDesign& design)
{
    const Track track(design.shape);
    const std::filesystem::path data = game / "Data";
    const std::filesystem::path meshes = data / "Meshes", levels = data / "Levels",
                                textures = data / "Textures" / design.name;
    std::error_code ec;
    for (const auto& folder : {meshes, levels, textures})
        std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "makelevels: %s: %s\n", data.string().c_str(), ec.message().c_str());
        return false;
    }

    bool ok = true;
    {
        CPFileWriter out((levels / (design.name + ".lvl")).string());
        WriteLevelFile(out, MakeLevelFile(design, track));
        ok &= Save(out);
    }
    std::string scene = "model=" + design.name + ".x\n";
    for (int row = 0; row < kTiles; ++row)
        for (int column = 0; column < kTiles; ++column)
            scene += Section("ground_" + std::to_string(column) + "_" + std::to_string(row), "simple.fx", "grass.tga");
    scene += Section("road", "simple.fx", "road.tga") + Section("kerb", "simple.fx", "kerb.tga") +
             Section("startline", "simple.fx", "startline.tga");
    ok &= SaveMesh(meshes / (design.name + ".x"), LevelScene(design, track));
    ok &= SaveText(meshes / (design.name + ".rdf"), scene);

    // The collision mesh is never seen: it is hidden, and drawn it would
    // show nothing (every texel of clear.tga fails the alpha test).
    const std::string road = "road_phys" + std::to_string(design.number);
    ok &= SaveMesh(meshes / (road + ".x"), RoadCollision(design, track));
    ok &= SaveText(meshes / (road + ".rdf"),
                   "model=" + road + ".x\n" + Section(road, "holey.fx", "clear.tga") + "visible=0\n");

    {
        const std::vector<uint8_t> map = GfxTgaBytes(kMiniMapSize, kMiniMapSize, MiniMap(design, track));
        CPFileWriter out((textures / "map.tga").string());
        out.Write(map.data(), int(map.size()));
        ok &= Save(out);
    }
    // The game cuts the centre line into pieces of 10.5 by each spline
    // piece's chord to its point at 0.9: about 0.9 of the lap.
    std::printf("makelevels: %s: a lap of %.0f units (about %.0f pieces of the game's ring), bends down to %.0f, "
                "parts of the road at least %.0f apart\n",
                design.name.c_str(), double(track.GetLength()), double(0.9f * track.GetLength() / 10.5f),
                double(track.MinimumRadius()), double(track.MinimumSeparation()));
    return ok;
}

} // namespace makelevels
