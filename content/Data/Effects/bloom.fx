// glfx 1
// First bloom step, on the small copy of the frame: keeps what is bright
// (above 0.6) and spreads it sideways, over four texels each way: a
// Gaussian whose deviation is a 128th of the screen's width (1.5625 texels
// of the 200-texel copy), whatever the screen's size.
// Drawn as a pre-transformed quad, so the vertex stage is the device's own.
// The target is the size of the copy, so every pixel lies on a texel: the
// texels are read whole (texelFetch) and mixed here, which a software
// rasteriser does several times faster than filtered reads.
texture tex0;

glsl_fragment BrightWide {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
vec3 bright(vec3 c)
{
    return max(c - vec3(0.6), vec3(0.0)) * 2.5;
}
void main()
{
    // The Gaussian's weights at 0 to 4 texels, summing to 1 over -4..4.
    const float weight[5] = float[5](0.25619, 0.20875, 0.11293, 0.04056, 0.00967);
    ivec2 size = textureSize(tex0, 0);
    ivec2 p = clamp(ivec2(v_tex0 * vec2(size)), ivec2(0), size - 1);
    int last = size.x - 1;
    vec3 sum = bright(texelFetch(tex0, p, 0).rgb) * weight[0];
    for (int i = 1; i < 5; ++i) {
        // Reads past an edge take the edge's texel, as clamped addressing does.
        vec3 right = texelFetch(tex0, ivec2(min(p.x + i, last), p.y), 0).rgb;
        vec3 left = texelFetch(tex0, ivec2(max(p.x - i, 0), p.y), 0).rgb;
        sum += (bright(right) + bright(left)) * weight[i];
    }
    o_colour = d3d_finish(vec4(sum, 1.0));
}
}}

technique Bloom
{
    pass P0
    {
        FragmentProgram = BrightWide;
        Sampler[0] = <tex0>;
        AlphaBlendEnable = false;
        ZEnable = false; ZWriteEnable = false;
        Lighting = false; FogEnable = false;
        CullMode = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None;
    }
}
