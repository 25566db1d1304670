// glfx 1
// A pale sky body: its texture laid over the dome by the texture's alpha
// times the vertex alpha (the vertex colour itself is not shown). Unlit, no
// fog, on the far plane behind the scene, as the dome.
texture tex0;

glsl_vertex BodyVertex {{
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

technique Moon
{
    pass P0
    {
        VertexProgram = BodyVertex;
        Lighting = false;
        FogEnable = false;
        ZEnable = true; ZFunc = LessEqual;
        ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        Texture[0] = <tex0>;
        ColorOp[0] = SelectArg1; ColorArg1[0] = Texture;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
