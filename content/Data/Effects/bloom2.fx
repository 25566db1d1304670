// glfx 1
// Second bloom step: spreads the first step's glow upwards and downwards,
// over eight texels each way.
texture tex0;

glsl_fragment Tall {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
void main()
{
    // A Gaussian of four texels over eight each way: the centre, then pairs
    // of texels read as one by the linear filter, at their weighted middle.
    const float weight[5] = float[5](0.10315, 0.19101, 0.14042, 0.08071, 0.03627);
    const float offset[5] = float[5](0.0, 1.4766, 3.4455, 5.4149, 7.3849);
    float dy = d3d_ViewportSize.w;
    vec3 sum = texture(tex0, v_tex0).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        vec2 shift = vec2(0.0, dy * offset[i]);
        sum += (texture(tex0, v_tex0 + shift).rgb + texture(tex0, v_tex0 - shift).rgb) * weight[i];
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
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
    }
}
