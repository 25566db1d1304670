// glfx 1
// Cloud sprites: the cloud texture times the vertex colour, blended by their
// alpha, unlit and without fog, depth tested but not written. The sky loads
// it with its cloud drawable (which the frame does not draw); the device
// transforms place the sprites.
texture tex0;

glsl_vertex CloudVertex {{
void main()
{
    gl_Position = d3d_position(d3d_WorldViewProj * a_position);
    v_diffuse = a_diffuse;
    v_specular = vec4(0.0);
    v_tex0 = a_tex0;
    v_tex1 = a_tex1;
    v_fog = 1.0;
}
}}

technique Cloud
{
    pass P0
    {
        VertexProgram = CloudVertex;
        Lighting = false;
        FogEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
    }
}
