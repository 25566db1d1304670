// glfx 1
// The sky dome: its texture times the vertex colours the sky computes,
// unlit and without fog, drawn behind everything (no depth test or write;
// the sky clears depth once it is drawn). The sky gives no matrices: the
// device transforms the frame set place it.
texture tex0;

glsl_vertex SkyVertex {{
void main()
{
    // Pinned to the far plane, so a dome larger than the sky projection's
    // far distance is not cut open by it.
    vec4 clip = d3d_WorldViewProj * a_position;
    clip.z = clip.w * 0.99999;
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
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;
        AddressU[0] = Wrap; AddressV[0] = Wrap;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
