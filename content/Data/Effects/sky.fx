// glfx 1
// The sky dome: its texture times the vertex colours the sky computes,
// unlit and without fog. It is drawn after the scene's opaque passes, on the
// far plane with the depth test and without depth writes, so only where the
// scene drew nothing. The sky gives no matrices: the device transforms the
// frame set place it.
texture tex0;

glsl_vertex SkyVertex {{
void main()
{
    // Pinned to the far plane: behind all the scene drew, and a dome larger
    // than the sky projection's far distance is not cut open by it.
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
        AlphaBlendEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;
        AddressU[0] = Wrap; AddressV[0] = Wrap;
        // The dome's texture is spread over the whole sky and seen magnified:
        // its level 0 filtered is what the mip levels would give, at half the
        // cost to a software rasteriser.
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
