// glfx 1
// Second bloom step: spreads the first step's glow upwards and downwards,
// over eight texels each way. Like the first, it reads whole texels of a
// source the size of its target and mixes them itself.
texture tex0;

glsl_fragment Tall {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
void main()
{
    // A Gaussian of four texels over eight each way: the centre, then pairs
    // of texels mixed at their weighted middle.
    const float weight[5] = float[5](0.10315, 0.19101, 0.14042, 0.08071, 0.03627);
    const float fraction[5] = float[5](0.0, 0.4766, 0.4455, 0.4149, 0.3849);
    ivec2 size = textureSize(tex0, 0);
    ivec2 p = clamp(ivec2(v_tex0 * vec2(size)), ivec2(0), size - 1);
    int last = size.y - 1;
    vec3 sum = texelFetch(tex0, p, 0).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        int near = 2 * i - 1;
        vec3 below = mix(texelFetch(tex0, ivec2(p.x, min(p.y + near, last)), 0).rgb,
                         texelFetch(tex0, ivec2(p.x, min(p.y + near + 1, last)), 0).rgb, fraction[i]);
        vec3 above = mix(texelFetch(tex0, ivec2(p.x, max(p.y - near, 0)), 0).rgb,
                         texelFetch(tex0, ivec2(p.x, max(p.y - near - 1, 0)), 0).rgb, fraction[i]);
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
