// glfx 1
// First bloom step, on the small copy of the frame: keeps what is bright and
// spreads it sideways. Drawn as a pre-transformed quad, so the vertex stage
// is the device's own.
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
    float dx = d3d_ViewportSize.z;
    vec3 sum = bright(v_tex0) * 0.2270;
    sum += (bright(v_tex0 + vec2(dx * 1.38, 0.0)) + bright(v_tex0 - vec2(dx * 1.38, 0.0))) * 0.3162;
    sum += (bright(v_tex0 + vec2(dx * 3.23, 0.0)) + bright(v_tex0 - vec2(dx * 3.23, 0.0))) * 0.0703;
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
