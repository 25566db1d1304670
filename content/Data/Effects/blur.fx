// glfx 1
// Motion blur of the frame copy (tex0): samples along the line from the
// screen centre, as far as SpeedRatio says, weighted by the blur mask (tex1)
// so that the middle of the screen stays sharp. Forward 1 streaks outwards,
// 0 inwards.
texture tex0, tex1;
float SpeedRatio = 0;
int Forward = 1;

glsl_fragment Radial {{
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float SpeedRatio;
uniform int Forward;
in vec2 v_tex0;
out vec4 o_colour;
void main()
{
    float mask = texture(tex1, v_tex0).r;
    vec2 away = v_tex0 - vec2(0.5);
    vec2 step = away * (Forward != 0 ? -0.08 : 0.08) * clamp(SpeedRatio, 0.0, 1.0) * mask / 7.0;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture(tex0, v_tex0 + step * float(i)).rgb;
    o_colour = d3d_finish(vec4(sum / 8.0, 1.0));
}
}}

technique Blur
{
    pass P0
    {
        FragmentProgram = Radial;
        Sampler[0] = <tex0>;
        Sampler[1] = <tex1>;
        AlphaBlendEnable = false;
        ZEnable = false; ZWriteEnable = false;
        Lighting = false; FogEnable = false;
        CullMode = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        AddressU[1] = Clamp; AddressV[1] = Clamp;
    }
}
