// glfx 1
// Second bloom step: spreads the first step's glow upwards and downwards,
// over about twelve texels each way.
texture tex0;

glsl_fragment Tall {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
void main()
{
    const float weight[7] = float[7](0.161, 0.149, 0.117, 0.078, 0.045, 0.022, 0.009);
    float dy = d3d_ViewportSize.w;
    vec3 sum = texture(tex0, v_tex0).rgb * weight[0];
    for (int i = 1; i < 7; ++i) {
        vec2 offset = vec2(0.0, dy * 2.0 * float(i));
        sum += (texture(tex0, v_tex0 + offset).rgb + texture(tex0, v_tex0 - offset).rgb) * weight[i];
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
