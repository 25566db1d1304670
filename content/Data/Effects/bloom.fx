// glfx 1
// First bloom step, on the small copy of the frame: keeps what is bright
// (above 0.6) and spreads it sideways, over eight texels each way.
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
    // A Gaussian of four texels over eight each way: the centre, then pairs
    // of texels read as one by the linear filter, at their weighted middle.
    const float weight[5] = float[5](0.10315, 0.19101, 0.14042, 0.08071, 0.03627);
    const float offset[5] = float[5](0.0, 1.4766, 3.4455, 5.4149, 7.3849);
    float dx = d3d_ViewportSize.z;
    vec3 sum = bright(v_tex0) * weight[0];
    for (int i = 1; i < 5; ++i) {
        vec2 shift = vec2(dx * offset[i], 0.0);
        sum += (bright(v_tex0 + shift) + bright(v_tex0 - shift)) * weight[i];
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
