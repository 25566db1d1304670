// glfx 1
// The sky's alternate effect: the dome lit by nothing but its own colours,
// its texture times the vertex colours, unlit and without fog, on the far
// plane behind the scene. Every sky loads it; the dome draws with its own effect while
// the alternate flag stays clear. The sky gives no matrices: the device
// transforms place it.
texture tex0;

glsl_vertex SkyVertex {{
void main()
{
    vec4 clip = d3d_WorldViewProj * a_position;
    clip.z = clip.w;
    gl_Position = d3d_position(clip);
    v_diffuse = a_diffuse;
    v_specular = vec4(0.0);
    v_tex0 = a_tex0;
    v_tex1 = a_tex1;
    v_fog = 1.0;
}
}}

technique Dome
{
    pass P0
    {
        VertexProgram = SkyVertex;
        Lighting = false;
        FogEnable = false;
        ZEnable = true; ZFunc = LessEqual;
        ZWriteEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;
        // Seen magnified, as the dome's own effect.
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
    }
}
