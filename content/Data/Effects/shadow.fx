// glfx 1
// A car's shadow quad: its texture's alpha times the vertex alpha darkens
// what lies below; no depth is written. The decal's triangles reach past the
// footprint the texture spans, so the texture is clamped, not repeated.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

technique Blended
{
    pass P0
    {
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
