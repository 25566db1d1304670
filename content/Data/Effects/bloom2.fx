// glfx 1
// Second bloom step: spreads the first step's glow upwards and downwards,
// over four texels each way. Like the first, it reads whole texels of a
// source the size of its target and mixes them itself.
texture tex0;

glsl_fragment Tall {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
void main()
{
    // The first step's Gaussian, upwards and downwards.
    const float weight[5] = float[5](0.25619, 0.20875, 0.11293, 0.04056, 0.00967);
    ivec2 size = textureSize(tex0, 0);
    ivec2 p = clamp(ivec2(v_tex0 * vec2(size)), ivec2(0), size - 1);
    int last = size.y - 1;
    vec3 sum = texelFetch(tex0, p, 0).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        vec3 below = texelFetch(tex0, ivec2(p.x, min(p.y + i, last)), 0).rgb;
        vec3 above = texelFetch(tex0, ivec2(p.x, max(p.y - i, 0)), 0).rgb;
        sum += (below + above) * weight[i];
    }
    // Twice as strong: the composite adds the glow squared.
    o_colour = d3d_finish(vec4(sum * 2.0, 1.0));
}
}}

technique Bloom
{
    pass P0
    {
        FragmentProgram = Tall;
        Sampler[0] = <tex0>;
        AlphaBlendEnable = false;
        ZEnable = false; ZWriteEnable = false;
        Lighting = false; FogEnable = false;
        CullMode = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None;
    }
}
