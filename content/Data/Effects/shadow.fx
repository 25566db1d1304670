// glfx 1
// A car's shadow quad: its texture's alpha times the vertex alpha darkens
// what lies below; no depth is written. The decal's triangles reach past the
// footprint the texture spans, so the texture is clamped, not repeated, and
// the triangles are clipped to the footprint: beyond it there is nothing to
// darken, and a distant decal's small mip levels would darken all of it.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

glsl_vertex FootprintVertex {{
void main()
{
    vec4 viewPosition = d3d_WorldView * vec4(a_position.xyz, 1.0);
    gl_Position = d3d_position(d3d_Proj * viewPosition);
    v_diffuse = a_diffuse;
    v_specular = vec4(0.0);
    v_tex0 = a_tex0;
    v_tex1 = a_tex1;
    v_fog = d3d_fog(viewPosition);
    // The footprint is the unit square of the first texture pair.
    gl_ClipDistance[0] = a_tex0.x;
    gl_ClipDistance[1] = 1.0 - a_tex0.x;
    gl_ClipDistance[2] = a_tex0.y;
    gl_ClipDistance[3] = 1.0 - a_tex0.y;
}
}}

technique Blended
{
    pass P0
    {
        VertexProgram = FootprintVertex;
        ClipPlaneEnable = 15;
        Lighting = false;
        Texture[0] = <tex0>;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        DepthBias = -0.0002;
    }
}
