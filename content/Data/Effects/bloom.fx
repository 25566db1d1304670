// glfx 1
// First bloom step, on the small copy of the frame: keeps what is bright
// (above 0.6) and spreads it sideways, over about twelve texels each way.
// Drawn as a pre-transformed quad, so the vertex stage is the device's own.
texture tex0;

glsl_fragment BrightWide {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
vec3 bright(vec2 uv)
{
    vec3 c = texture(tex0, uv).rgb;
    return max(c - vec3(0.6), vec3(0.0)) * 2.5;
}
void main()
{
    // A Gaussian of five texels, sampled at every second texel.
    const float weight[7] = float[7](0.161, 0.149, 0.117, 0.078, 0.045, 0.022, 0.009);
    float dx = d3d_ViewportSize.z;
    vec3 sum = bright(v_tex0) * weight[0];
    for (int i = 1; i < 7; ++i) {
        vec2 offset = vec2(dx * 2.0 * float(i), 0.0);
        sum += (bright(v_tex0 + offset) + bright(v_tex0 - offset)) * weight[i];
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
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
    }
}
