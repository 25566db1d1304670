// glfx 1
// Second bloom step: spreads the first step's glow upwards and downwards.
texture tex0;

glsl_fragment Tall {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o_colour;
void main()
{
    float dy = d3d_ViewportSize.w;
    vec3 sum = texture(tex0, v_tex0).rgb * 0.2270;
    sum += (texture(tex0, v_tex0 + vec2(0.0, dy * 1.38)).rgb + texture(tex0, v_tex0 - vec2(0.0, dy * 1.38)).rgb) * 0.3162;
    sum += (texture(tex0, v_tex0 + vec2(0.0, dy * 3.23)).rgb + texture(tex0, v_tex0 - vec2(0.0, dy * 3.23)).rgb) * 0.0703;
    o_colour = d3d_finish(vec4(sum, 1.0));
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
